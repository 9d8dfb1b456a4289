/*
 * Keeps named vectors in a list searched from the front; setting a held name overwrites it in
 * place, so the order of first setting stays.
 */
#include "engine/render/material.h"

namespace rb {

void Material::set_vector(std::string_view name, glm::vec4 value) {
    // Counts even when the value is the same.
    ++version_;
    for (auto& [key, held] : vectors_)
        if (key == name) {
            held = value;
            return;
        }
    vectors_.emplace_back(std::string(name), value);
}

glm::vec4 Material::get_vector(std::string_view name) const {
    for (const auto& [key, held] : vectors_)
        if (key == name) return held;
    return glm::vec4(0.0f);
}

bool Material::has_vector(std::string_view name) const {
    for (const auto& entry : vectors_)
        if (entry.first == name) return true;
    return false;
}

}  // namespace rb
