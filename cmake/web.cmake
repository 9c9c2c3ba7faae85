# The browser build (scripts/web): the client alone, compiled by emscripten, against SDL2, SDL2_ttf,
# FreeType, libpng and zlib that scripts/web built from Debian's sources into DURAK_WEB_DEPS. No
# server, no tests, no ENet (a browser speaks no UDP: the game talks WebSocket), no OpenSSL (its
# two ciphers come from platform/crypto_portable).
set(DURAK_WEB_DEPS "" CACHE PATH "Where scripts/web installed the libraries built for the browser")
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "DURAK_WEB builds with emscripten: emcmake cmake ... (scripts/web does it)")
endif()
if(NOT EXISTS "${DURAK_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "DURAK_WEB_DEPS (${DURAK_WEB_DEPS}) holds no SDL2 built for the browser; run scripts/web")
endif()

function(durak_web_library name)
  cmake_parse_arguments(ARG "" "" "FILES;INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(file IN LISTS ARG_FILES)
    list(APPEND files ${DURAK_WEB_DEPS}/lib/${file})
  endforeach()
  set(includes ${DURAK_WEB_DEPS}/include)
  foreach(include IN LISTS ARG_INCLUDES)
    list(APPEND includes ${DURAK_WEB_DEPS}/include${include})
  endforeach()
  target_link_libraries(${name} INTERFACE ${files} ${ARG_LIBS})
  target_include_directories(${name} SYSTEM INTERFACE ${includes})
endfunction()

# The same target names as the desktop build's, so that the layers link alike.
durak_web_library(PkgConfig::SDL2 FILES libSDL2_ttf.a libSDL2.a libfreetype.a INCLUDES /SDL2 /freetype2)
durak_web_library(PkgConfig::PNG FILES libpng16.a libz.a)
# nlohmann-json is header-only: its Debian folder alone, not all of /usr/include.
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_include})
file(CREATE_LINK /usr/include/nlohmann ${web_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
# Public headers of the platform name its forward declarations, so every layer sees the folder.
include_directories(SYSTEM ${web_include})
foreach(absent Threads::Threads OpenSSL::Crypto PkgConfig::ENET Boost::headers)
  add_library(${absent} INTERFACE IMPORTED GLOBAL)
endforeach()

# What the browser's C++ library lacks (cmake/web_compat).
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web_compat)
# C++ exceptions are caught in the JSON and storage code: keep them. The library's coroutines are
# still "experimental" by name (web_compat/coroutine), which its compiler says at every routine.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
# A routine hands control straight to the next one (symmetric transfer), which on WebAssembly is a
# tail call: browsers have them since 2023 (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
add_subdirectory(src)
