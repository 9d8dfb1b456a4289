# The browser's game and the headless commands for node (included from src/CMakeLists.txt).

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
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB)
