#pragma once
// OpenGL 3.3 core entry points, declared by the system headers and exported by libOpenGL; in the
// browser, WebGL 2 through OpenGL ES 3.0, which has every call the renderer makes.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace rb {

// The GLSL version line (GLSL 3.30, or GLSL ES 3.00 in the browser), which Dear ImGui's
// backend also takes, and the head of every shader of ours: that line, with the precision
// desktop GLSL takes for granted.
#ifdef __EMSCRIPTEN__
inline constexpr const char* glsl_version = "#version 300 es";
inline constexpr const char* glsl_header = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr const char* glsl_version = "#version 330 core";
inline constexpr const char* glsl_header = "#version 330 core\n";
#endif

}  // namespace rb
