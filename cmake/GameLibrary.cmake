# The game library, the same for the desktop and the browser build: components by subsystem,
# the scenes as code and the drawings built in.
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
  src/state/*.cpp src/economy/*.cpp src/board/*.cpp src/progression/*.cpp src/puzzle/*.cpp
  src/services/*.cpp src/app/*.cpp src/scenes/*.cpp src/scenes/art/*.cpp)
# The drawings under data/art are built in; editing an SVG file rebuilds the table.
file(GLOB ART_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/art/*.svg)
set(ART_TABLE ${CMAKE_BINARY_DIR}/generated/scenes/art/SvgSources.cpp)
add_custom_command(OUTPUT ${ART_TABLE}
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_SOURCE_DIR}/data/art -DOUT=${ART_TABLE}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedArt.cmake
  DEPENDS ${ART_FILES} ${CMAKE_SOURCE_DIR}/cmake/EmbedArt.cmake
  COMMENT "Building the drawings in")
add_library(evolve_game STATIC ${GAME_SOURCES} ${ART_TABLE})
