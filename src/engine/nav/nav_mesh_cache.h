#pragma once
// Built navigation meshes kept on disk, one file per input: the file's name and its header carry
// a hash of the triangles and the build settings, so a changed scene or setting never reads an old
// mesh. A file is used only when its magic, format, key, length and content hash all check out;
// anything else is reported and rebuilt over.
//
// File layout (little-endian): "RBNAVMSH", u32 format, u32 zero, u64 key, u64 data length,
// u64 FNV-1a hash of the data, then the data (Detour tile bytes).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/nav/nav_mesh_builder.h"

namespace rb {

// The hash of everything a build reads: triangles, settings and the data formats.
std::uint64_t nav_cache_key(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                            const NavBuildSettings& settings);

std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash = 14695981039346656037ull);

class NavMeshCache {
public:
    // An empty folder keeps nothing: every read misses and writes are skipped.
    explicit NavMeshCache(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}

    enum class Outcome { hit, missing, rejected };
    struct Read {
        Outcome outcome = Outcome::missing;
        std::vector<unsigned char> data;
        std::string problem;  // why a file was rejected
    };

    bool enabled() const { return !dir_.empty(); }
    std::filesystem::path file_for(std::uint64_t key) const;
    Read read(std::uint64_t key) const;
    // Writes through a temporary file renamed into place, so a reader never sees half a file.
    // False, with the reason in `problem`, when the folder or the file cannot be written.
    bool write(std::uint64_t key, const std::vector<unsigned char>& data, std::string& problem) const;

    static constexpr std::size_t header_size = 40;

private:
    std::filesystem::path dir_;
};

}  // namespace rb
