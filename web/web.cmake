# The browser build's libraries, under the names the native build finds them by. scripts/web
# builds them from Debian's source packages into ROADBOUND_WEB_DEPS; ImGui and SQLite compile
# here from their sources; the header-only libraries are the host's own headers, reached
# through a folder of links so the host's other headers stay out of sight.
set(ROADBOUND_WEB_DEPS "" CACHE PATH "the web libraries' install prefix (scripts/web)")
set(ROADBOUND_WEB_IMGUI "" CACHE PATH "Dear ImGui's source folder (scripts/web)")
if(NOT IS_DIRECTORY "${ROADBOUND_WEB_DEPS}/lib" OR NOT EXISTS "${ROADBOUND_WEB_IMGUI}/imgui.cpp")
  message(FATAL_ERROR "the web build needs ROADBOUND_WEB_DEPS and ROADBOUND_WEB_IMGUI: run scripts/web")
endif()
enable_language(C)
set(web_lib ${ROADBOUND_WEB_DEPS}/lib)
set(web_include ${ROADBOUND_WEB_DEPS}/include)

# Every object is built with exceptions on, as WebAssembly's own (smaller and faster than the
# JavaScript-emulated kind): the code that catches (JSON reading) needs them. The toolchain's C++
# library has only the experimental coroutine header (engine/coroutine.h), which its compiler
# calls deprecated.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(entry glm nlohmann stb tiny_obj_loader.h)
  if(NOT EXISTS ${host_headers}/${entry})
    file(CREATE_LINK /usr/include/${entry} ${host_headers}/${entry} SYMBOLIC)
  endif()
endforeach()

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})

# stb and tinyobjloader: the implementations the native build takes from Debian's shared
# libraries, compiled once here from the same headers.
add_library(rb_web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/header_libraries.cpp)
target_include_directories(rb_web_stb SYSTEM PUBLIC ${host_headers}/stb ${host_headers})
add_library(PkgConfig::STB ALIAS rb_web_stb)
add_library(tinyobjloader::tinyobjloader ALIAS rb_web_stb)

add_library(rb_web_sqlite STATIC ${ROADBOUND_WEB_DEPS}/sqlite/sqlite3.c)
target_include_directories(rb_web_sqlite SYSTEM PUBLIC ${ROADBOUND_WEB_DEPS}/sqlite)
# One page is the store's only user: no threads, and WAL kept in the heap (exclusive locking
# needs no shared memory, which the web has none of).
target_compile_definitions(rb_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                           SQLITE_DEFAULT_LOCKING_MODE=1 SQLITE_DQS=0)
target_compile_options(rb_web_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS rb_web_sqlite)

add_library(rb_web_bullet INTERFACE)
target_include_directories(rb_web_bullet SYSTEM INTERFACE ${web_include}/bullet)
target_link_libraries(rb_web_bullet INTERFACE ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a
                      ${web_lib}/libLinearMath.a)
add_library(PkgConfig::BULLET ALIAS rb_web_bullet)

add_library(rb_recast INTERFACE)
target_include_directories(rb_recast SYSTEM INTERFACE ${web_include})
target_link_libraries(rb_recast INTERFACE ${web_lib}/libDetourCrowd.a ${web_lib}/libDetour.a ${web_lib}/libRecast.a)

add_library(rb_web_sdl INTERFACE)
target_include_directories(rb_web_sdl SYSTEM INTERFACE ${web_include}/SDL2)
target_link_libraries(rb_web_sdl INTERFACE ${web_lib}/libSDL2.a)
add_library(SDL2::SDL2 ALIAS rb_web_sdl)

# WebGL 2 is OpenGL ES 3.0: the browser's library provides it.
add_library(rb_web_gl INTERFACE)
target_link_options(rb_web_gl INTERFACE -sFULL_ES3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(OpenGL::OpenGL ALIAS rb_web_gl)

add_library(rb_web_imgui STATIC
  ${ROADBOUND_WEB_IMGUI}/imgui.cpp ${ROADBOUND_WEB_IMGUI}/imgui_draw.cpp ${ROADBOUND_WEB_IMGUI}/imgui_tables.cpp
  ${ROADBOUND_WEB_IMGUI}/imgui_widgets.cpp ${ROADBOUND_WEB_IMGUI}/backends/imgui_impl_sdl.cpp
  ${ROADBOUND_WEB_IMGUI}/backends/imgui_impl_opengl3.cpp)
target_include_directories(rb_web_imgui SYSTEM PUBLIC ${ROADBOUND_WEB_IMGUI} ${ROADBOUND_WEB_IMGUI}/backends)
target_link_libraries(rb_web_imgui PUBLIC rb_web_sdl)
target_compile_options(rb_web_imgui PRIVATE -w)
add_library(PkgConfig::IMGUI ALIAS rb_web_imgui)

