#pragma once
// OpenGL 3.3 core entry points, declared by the system headers and exported by libOpenGL.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
