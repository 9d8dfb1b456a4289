# The layer fence (engine <- kits <- game <- app), checked from the outside:
#  1. Probe sources of this folder are built as targets of the build tree (try-compiles): each
#     layer's own probe builds, and each probe including a header of a layer above it fails for
#     want of that header.
#  2. Every game source includes only the engine's, the kits' and its own headers, glm and the
#     C++ standard library: no library header (Bullet, Detour, SQLite, SDL, ...); every kit
#     source likewise, without the game's.
#  3. No source reaches a header by a relative "../" path, around the include roots.
# Run by ctest as: cmake -DBUILD_DIR=DIR -DSOURCE_DIR=DIR -P check_fence.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")

# name -> the header its build must miss; "" for a probe that builds.
set(probes
  "engine_own=" "engine_includes_kits=kits/vehicle/vehicle.h" "engine_includes_game=game/play/Timer.h"
  "kits_own=" "kits_includes_game=game/play/Timer.h"
  "game_own=" "game_includes_app=app/sim_runner.h")
foreach(probe ${probes})
  string(REPLACE "=" ";" parts "${probe}")
  list(GET parts 0 name)
  list(LENGTH parts n)
  set(missing "")
  if(n GREATER 1)
    list(GET parts 1 missing)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layer_probe_${name}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(missing STREQUAL "")
    if(NOT rc EQUAL 0)
      string(APPEND failures "layer_probe_${name} should build and did not:\n${out}\n")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "layer_probe_${name} built, though it includes ${missing} from a layer above\n")
  elseif(NOT out MATCHES "${missing}: No such file or directory")
    string(APPEND failures "layer_probe_${name} failed, but not for want of ${missing}:\n${out}\n")
  endif()
endforeach()

file(GLOB_RECURSE game_files ${SOURCE_DIR}/src/game/*.h ${SOURCE_DIR}/src/game/*.cpp)
file(GLOB_RECURSE kit_files ${SOURCE_DIR}/src/kits/*.h ${SOURCE_DIR}/src/kits/*.cpp)
file(GLOB_RECURSE all_files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file ${all_files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  list(FIND game_files ${file} in_game)
  list(FIND kit_files ${file} in_kits)
  set(own "")
  if(in_game GREATER -1)
    set(own "engine|kits|game")
  elseif(in_kits GREATER -1)
    set(own "engine|kits")
  endif()
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    if(header MATCHES "(^|/)\\.\\./")
      string(APPEND failures "${shown} includes ${header} by a relative path\n")
    endif()
    if(NOT own STREQUAL "")
      if(quote STREQUAL "\"" AND NOT header MATCHES "^(${own})/")
        string(APPEND failures "${shown} includes \"${header}\", which is none of its layer's or those below\n")
      elseif(quote STREQUAL "<" AND NOT header MATCHES "^glm/" AND NOT header MATCHES "^[a-z_0-9]+$")
        string(APPEND failures "${shown} includes <${header}>, a library header: it sees only the engine's types\n")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the layer fence holds")
