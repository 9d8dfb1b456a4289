# The browser's game and the headless commands for node (included from src/CMakeLists.txt).

# The optimiser's inliner folds every function with one caller into that caller, whatever its
# size: scene opening, the scripted step and the component registry grew to 60-175 KB functions.
# The engines compile a function that big slowly (a node run waited 0.2 s at its exit for one
# such compile to end) and keep it in the baseline tier longer. Above 200 bytes, one caller no
# longer decides; the smaller ones are still inlined.
set(web_optimise_flags "-sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=200")

# The page's data: the scenes, the settings and the UI's font, in one file the page loads.
set(web_data_flags
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/scenes@/data/scenes"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/config@/data/config"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/data/fonts/DejaVuSans.ttf")

add_executable(roadbound_web app/web/main.cpp)
target_link_libraries(roadbound_web PRIVATE desktop rb_warnings)
set_target_properties(roadbound_web PROPERTIES OUTPUT_NAME roadbound SUFFIX .js)
target_link_options(roadbound_web PRIVATE
  ${web_data_flags}
  ${web_optimise_flags}
  -lidbfs.js
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB
  # SDL built outside the toolchain's ports asks for these library functions by name (from a
  # file: their '$' does not survive the build tool's quoting).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/sdl_library_functions.json
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sdl_library_functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

add_executable(roadbound_node app/web/main_node.cpp)
target_link_libraries(roadbound_node PRIVATE app rb_warnings)
target_link_options(roadbound_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB ${web_optimise_flags}
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node_environment.js"
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node_tiering.js")
set_property(TARGET roadbound_node APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/node_environment.js
             ${PROJECT_SOURCE_DIR}/web/node_tiering.js)
