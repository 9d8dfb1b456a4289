#pragma once
// The renderer's shader programs: their sources, compiled and linked with the uniforms they
// take. Variants come from defines put after the version line, so each pixel shader carries
// only the work its batch needs (software GL spends most of a frame there).

#include <string>

namespace rb {

struct GlProgram {
    unsigned id = 0;
    int view_proj = -1, camera = -1, light_dir = -1, light_color = -1, ambient = -1, ground_ambient = -1, fog_color = -1, fog = -1,
        texture = -1, centre = -1, shadow_matrix = -1, shadow_map = -1, shadow = -1, inverse_view_proj = -1,
        zenith = -1;
};

enum class ShaderKind {
    lit,     // renderers and terrain: defines TEXTURED, TERRAIN (COARSE_COPY), SHADOWS
    depth,   // the shadow map's pass: positions only
    sky,     // a triangle over the screen behind everything: the sky's gradient and the sun
};

// False with the reason when a shader does not compile or the program does not link.
bool link_program(GlProgram& program, ShaderKind kind, const std::string& defines, std::string& error);
// A program of two shader bodies (each put after the version line).
bool link_program(GlProgram& program, const char* vertex_body, const char* fragment_body, std::string& error);
// The program of two shader bodies (each put after the version line), for a drawer with uniforms
// of its own; 0, with the reason, when a shader does not compile or the program does not link.
unsigned build_program(const char* vertex_body, const char* fragment_body, std::string& error);

}  // namespace rb
