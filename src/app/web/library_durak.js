// JavaScript the page's program links with (emcc --js-library). SDL's audio for the browser calls
// autoResumeAudioContext and dynCall from its own JavaScript without declaring them; this function,
// called once by web_main.cpp, declares them so that they are linked in (emscripten's own SDL port
// does the same with a link flag).
mergeInto(LibraryManager.library, {
  durak_link_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  durak_link_sdl_helpers: function () {},
});
