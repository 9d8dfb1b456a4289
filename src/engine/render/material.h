#pragma once
// A renderer's (or a terrain's) own set of named vector parameters: code sets them, the desktop
// renderer's shaders read them. Each renderer owns one; nothing is shared between renderers.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

namespace rb {

class Material {
public:
    void set_vector(std::string_view name, glm::vec4 value);
    // (0, 0, 0, 0) for a name never set.
    glm::vec4 get_vector(std::string_view name) const;
    bool has_vector(std::string_view name) const;
    // Bumped on every set, so a renderer can tell that its uploaded copy is stale.
    unsigned version() const { return version_; }
    const std::vector<std::pair<std::string, glm::vec4>>& vectors() const { return vectors_; }

private:
    // A handful of entries: a linear search beats hashing and allocates only on a new name.
    std::vector<std::pair<std::string, glm::vec4>> vectors_;
    unsigned version_ = 0;
};

}  // namespace rb
