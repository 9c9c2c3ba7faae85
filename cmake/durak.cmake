# durak_test(NAME LABEL SOURCES... LIBS ...): one GoogleTest executable registered with ctest under
# a layer label, so `ctest -L core` runs one layer.
function(durak_test name label)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()

# durak_fuzzer(NAME SOURCE LIB OUTPUT_DIR): one libFuzzer program with the address and undefined
# behaviour sanitizers, linked to LIB and written to OUTPUT_DIR (configured with -DDURAK_FUZZ=ON).
function(durak_fuzzer name source lib output_dir)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${lib})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${output_dir})
endfunction()
