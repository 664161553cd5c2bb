// JS functions the libraries' own browser code calls by name: SDL's audio resumes its audio
// context on a gesture and calls its mixer through dynCall (emscripten's SDL port would add
// both). Linked with --js-library; the game calls evolve_web_library_deps once at start.
mergeInto(LibraryManager.library, {
  evolve_web_library_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  evolve_web_library_deps: function () {},
});
