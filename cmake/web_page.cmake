# The page (included from src/CMakeLists.txt in the browser build): the app's library without the
# embedded server, web_main.cpp as the entry point, and the shell page around the canvas.
durak_layer(app EXCLUDE "/main\\.cpp$" "/web_main\\.cpp$" PUBLIC_LIBS durak_pilot durak_scenes durak_render)
add_executable(durak ${CMAKE_CURRENT_SOURCE_DIR}/app/web_main.cpp)
target_link_libraries(durak PRIVATE durak_app)
set(fonts /usr/share/fonts/truetype/dejavu)
target_link_options(durak PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web
  # Debian's emscripten breaks in its HTML minifier (it passes the minifier a list as a word).
  -sMINIFY_HTML=0
  # ntohs: the C library's socket calls (linked, never reached in a page) want it exported.
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_durak_storage_ready,_ntohs
  -lidbfs.js -lwebsocket.js
  # SDL's audio needs helpers its JavaScript does not declare (src/app/web/library_durak.js).
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/src/app/web/library_durak.js"
  # The fonts at the path the desktop reads them from (render/fonts.h).
  "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf"
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/src/app/web/index.html")
set_target_properties(durak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app
  SUFFIX ".html" LINK_DEPENDS "${PROJECT_SOURCE_DIR}/src/app/web/index.html;${PROJECT_SOURCE_DIR}/src/app/web/library_durak.js")
# scripts/web takes index.html; emscripten names the page after the program.
add_custom_command(TARGET durak POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/app/durak.html ${CMAKE_CURRENT_BINARY_DIR}/app/index.html)
