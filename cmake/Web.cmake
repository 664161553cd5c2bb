# The browser build (emcmake cmake -DEVOLVE_WEB=ON): the same engine, components and scenes,
# compiled to WebAssembly and linked to a .js beside our own page (web/). No threads, curl,
# Beast, fontconfig or systemd: src/platform/web holds the browser's side of those services.
set(EVOLVE_WEB_DEPS ${CMAKE_SOURCE_DIR}/build/web/deps CACHE PATH
    "Prefix of the WebAssembly builds of SDL2, SDL2_ttf, SDL2_image, SDL2_mixer and SQLite")
set(EVOLVE_WEB_LINK_FLAGS "" CACHE STRING "More emcc link flags (e.g. -sASSERTIONS=1 to debug)")
set(EVOLVE_WEB_FONTS /usr/share/fonts/truetype/dejavu CACHE PATH
    "Folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf (fonts-dejavu-core)")

# The header-only libraries come from the system's /usr/include, but that folder as a whole
# would mix glibc's headers into a wasm build: a folder of links to just these three.
set(WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${WEB_HEADERS})
foreach(dir nlohmann glm CLI)
  if(NOT EXISTS ${WEB_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

# The archives by path: emcc reads -lSDL2 and friends as its own ports, which it would download.
function(evolve_web_library var name)
  set(file ${EVOLVE_WEB_DEPS}/lib/lib${name}.a)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "lib${name}.a is not in ${EVOLVE_WEB_DEPS}/lib: run scripts/web-deps first")
  endif()
  set(${var} ${file} PARENT_SCOPE)
endfunction()
evolve_web_library(WEB_SQLITE sqlite3)
evolve_web_library(WEB_SDL2 SDL2)
evolve_web_library(WEB_SDL2_TTF SDL2_ttf)
evolve_web_library(WEB_SDL2_IMAGE SDL2_image)
evolve_web_library(WEB_SDL2_MIXER SDL2_mixer)
evolve_web_library(WEB_FREETYPE freetype)
evolve_web_library(WEB_PNG png16)
evolve_web_library(WEB_Z z)
# JPEG is optional: SDL_image reads it where the libraries were built with it.
# Optional: SDL_image reads JPEG, and SDL_ttf shapes with HarfBuzz (as Debian's desktop
# libraries do), where the libraries were built with them.
foreach(optional jpeg harfbuzz)
  string(TOUPPER ${optional} upper)
  set(WEB_${upper} "")
  if(EXISTS ${EVOLVE_WEB_DEPS}/lib/lib${optional}.a)
    set(WEB_${upper} ${EVOLVE_WEB_DEPS}/lib/lib${optional}.a)
  endif()
endforeach()

# Exceptions are part of the game's error handling (json, notifications): wasm's own.
add_compile_options(-fwasm-exceptions)
# clang 14 finds the coroutine types through cmake/web-compat/coroutine, and says each time
# that they live in std::experimental.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

file(GLOB CORE_SOURCES CONFIGURE_DEPENDS
  src/engine/*.cpp src/engine/ui/*.cpp src/platform/*.cpp src/platform/web/*.cpp)
# The desktop's services that need threads, processes, signals or system libraries.
list(FILTER CORE_SOURCES EXCLUDE REGEX
  "src/platform/(CurlHttp|BeastWebSocket|Process|QuitSignals|InstanceLock|CrashCapture)\\.cpp$")
add_library(evolve_core STATIC ${CORE_SOURCES})
target_include_directories(evolve_core PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_include_directories(evolve_core SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/cmake/web-compat
                           ${WEB_HEADERS} ${EVOLVE_WEB_DEPS}/include)
target_link_libraries(evolve_core PUBLIC ${WEB_SQLITE})

file(GLOB SDL_SOURCES CONFIGURE_DEPENDS src/engine/sdl/*.cpp)
list(FILTER SDL_SOURCES EXCLUDE REGEX "src/engine/sdl/FontFinder\\.cpp$")
add_library(evolve_sdl STATIC ${SDL_SOURCES} src/platform/web/sdl/WebFontFinder.cpp)
target_include_directories(evolve_sdl SYSTEM PRIVATE ${EVOLVE_WEB_DEPS}/include/SDL2)
# In the order the archives need each other.
target_link_libraries(evolve_sdl PUBLIC evolve_core ${WEB_SDL2_TTF} ${WEB_HARFBUZZ} ${WEB_FREETYPE}
                      ${WEB_SDL2_IMAGE} ${WEB_PNG} ${WEB_JPEG} ${WEB_Z} ${WEB_SDL2_MIXER}
                      ${WEB_SDL2})

include(cmake/GameLibrary.cmake)
target_link_libraries(evolve_game PUBLIC evolve_core)

# The page's pack: the two fonts the game draws, nothing else.
set(WEB_PACK ${CMAKE_BINARY_DIR}/pack)
file(MAKE_DIRECTORY ${WEB_PACK}/fonts)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  configure_file(${EVOLVE_WEB_FONTS}/${font} ${WEB_PACK}/fonts/${font} COPYONLY)
endforeach()

add_executable(evolve src/WebMain.cpp)
set_property(TARGET evolve APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/library.js)
target_include_directories(evolve SYSTEM PRIVATE ${EVOLVE_WEB_DEPS}/include/SDL2)
target_link_libraries(evolve PRIVATE evolve_game evolve_sdl)
set_target_properties(evolve PROPERTIES SUFFIX ".js")
target_link_options(evolve PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMODULARIZE=0 -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,callMain,UTF8ToString,stringToUTF8,lengthBytesUTF8,addRunDependency,removeRunDependency
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/library.js
  # Crash reports name the game's functions in their backtraces (the desktop's -rdynamic).
  --profiling-funcs
  -lidbfs.js
  --preload-file ${WEB_PACK}/fonts@/fonts
  $<$<CONFIG:Release>:-O2>
  ${EVOLVE_WEB_LINK_FLAGS})

# The speed figures in the browser (bench/web/Figures.cpp; tests/web/bench.mjs runs it beside
# the desktop's build of the same file).
add_executable(evolve-figures bench/web/Figures.cpp)
target_include_directories(evolve-figures SYSTEM PRIVATE ${EVOLVE_WEB_DEPS}/include/SDL2)
target_link_libraries(evolve-figures PRIVATE evolve_game evolve_sdl)
set_target_properties(evolve-figures PROPERTIES SUFFIX ".js" EXCLUDE_FROM_ALL ON)
# Function names for chromium's profiler (tests/web/bench.mjs --profile); they cost no speed.
target_link_options(evolve-figures PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0
  --profiling-funcs --preload-file ${WEB_PACK}/fonts@/fonts $<$<CONFIG:Release>:-O2>)
