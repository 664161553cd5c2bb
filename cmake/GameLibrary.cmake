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
# The shipped puzzle levels are built in too: the puzzle plays with no level server.
set(LEVELS_SOURCE ${CMAKE_BINARY_DIR}/generated/puzzle/BuiltInLevels.cpp)
add_custom_command(OUTPUT ${LEVELS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/data/levels.json -DNAME=data/levels.json
          -DOUT=${LEVELS_SOURCE} -DHEADER=puzzle/BuiltInLevels.h -DFUNCTION=BuiltInLevelFeed
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/data/levels.json ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
  COMMENT "Building the puzzle levels in")
add_library(evolve_game STATIC ${GAME_SOURCES} ${ART_TABLE} ${LEVELS_SOURCE})
