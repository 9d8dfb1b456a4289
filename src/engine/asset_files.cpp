/*
 * Decides whether a file named by a relative path may be loaded: it has to lie inside the scenes
 * folder and keep within the limits of its kind. The constructor resolves the folder once; check()
 * resolves each name against that root, compares the two paths part by part, then hands the result
 * to fits(). That function picks the test by kind: picture sides from the header, counts of
 * vertices and triangles, or plain byte size. A refusal comes back as false or an empty optional,
 * with the reason in `error`.
 */
#include "engine/asset_files.h"

#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace rb {

namespace fs = std::filesystem;

namespace {

std::string kind_name(AssetKind kind) {
    switch (kind) {
        case AssetKind::texture: return "a texture";
        case AssetKind::height_map: return "a height map";
        case AssetKind::mesh: return "a mesh";
        case AssetKind::material: return "a material file";
        case AssetKind::clip: return "a sound clip";
    }
    return "a file";
}

// A header that cannot be read gives no size to judge, so such a file passes. Each side is judged
// alone and the limit is inclusive: with max_side 100, 100 x 100 passes and 101 x 1 does not.
bool picture_fits(const fs::path& file, int max_side, AssetKind kind, std::string& error) {
    int width = 0, height = 0, channels = 0;
    // The header only: nothing is decoded.
    if (!stbi_info(file.string().c_str(), &width, &height, &channels)) return true;
    if (width <= max_side && height <= max_side) return true;
    error = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; " + kind_name(kind) + " is at most " +
            std::to_string(max_side) + " x " + std::to_string(max_side);
    return false;
}

// Counts the vertex lines and the triangles of the face lines (a polygon of n corners gives
// n - 2) without building anything.
bool mesh_fits(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || start + 1 >= line.size()) continue;
        const char tag = line[start];
        const char after = line[start + 1];
        // The tag must be a single letter, so "vt" and "vn" lines are not counted as vertices.
        if (after != ' ' && after != '\t') continue;
        if (tag == 'v') {
            ++vertices;
        } else if (tag == 'f') {
            std::uint64_t corners = 0;
            bool in_word = false;
            for (std::size_t i = start + 1; i < line.size(); ++i) {
                // The file is opened in binary, so a CRLF line keeps its '\r'; without it here, "f
                // 1 2 3 \r" would count four corners.
                const bool space = line[i] == ' ' || line[i] == '\t' || line[i] == '\r';
                if (!space && !in_word) ++corners;
                in_word = !space;
            }
            // "f 1/1 2/2 3/3 4/4" has 4 corners and adds 2 triangles. The guard also keeps the
            // unsigned subtraction from wrapping on fewer than 2 corners.
            if (corners > 2) triangles += corners - 2;
        }
    }
    if (vertices > AssetFiles::max_mesh_vertices) {
        error = "has " + std::to_string(vertices) + " vertices; a mesh has at most " +
                std::to_string(AssetFiles::max_mesh_vertices);
        return false;
    }
    if (triangles > AssetFiles::max_mesh_triangles) {
        error = "has " + std::to_string(triangles) + " triangles; a mesh has at most " +
                std::to_string(AssetFiles::max_mesh_triangles);
        return false;
    }
    return true;
}

}  // namespace

// A folder that cannot be resolved does not throw here; the empty root_ marks it, and check() then
// refuses every name.
AssetFiles::AssetFiles(const fs::path& scenes_dir) {
    std::error_code ec;
    root_ = fs::canonical(scenes_dir, ec);
    if (ec) root_.clear();
}

// Returns the resolved path, also for a file that does not exist yet. `error` is written only on
// refusal.
std::optional<fs::path> AssetFiles::check(std::string_view relative, AssetKind kind, std::string& error) const {
    const fs::path given{std::string(relative)};
    if (relative.empty()) {
        error = "names no file";
        return std::nullopt;
    }
    // Must come before the join below: appending an absolute path with `/` would replace root_
    // altogether.
    if (given.has_root_path()) {
        error = "is an absolute path; name a file inside the scenes folder";
        return std::nullopt;
    }
    if (root_.empty()) {
        error = "cannot be found: the scenes folder cannot be resolved";
        return std::nullopt;
    }
    // Links are followed as far as the path exists; the rest is taken as written, ".." included.
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(root_ / given, ec);
    // Comparing whole parts rather than characters keeps a sibling out: for the root /a/scenes,
    // /a/scenes2/x differs at the last root part. If in_full is at the end, the name led back to
    // the folder itself, as "." does.
    const auto [in_root, in_full] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
    if (ec || in_root != root_.end() || in_full == full.end()) {
        error = "leaves the scenes folder; name a file inside it";
        return std::nullopt;
    }
    // Every link that leads somewhere was resolved above: one left leads nowhere yet, and the
    // reader would follow it to wherever it points once that exists.
    fs::path prefix = root_;
    for (auto part = in_full; part != full.end(); ++part) {
        prefix /= *part;
        if (fs::is_symlink(fs::symlink_status(prefix, ec))) {
            error = "is a link that leads nowhere; name a file inside the scenes folder";
            return std::nullopt;
        }
    }
    if (!fits(full, kind, error)) return std::nullopt;
    return full;
}

bool AssetFiles::fits(const fs::path& file, AssetKind kind, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A missing file has nothing to measure and passes.
    if (!fs::exists(status)) return true;
    if (!fs::is_regular_file(status)) {
        error = "is not a regular file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    switch (kind) {
        case AssetKind::texture: return picture_fits(file, max_texture_side, kind, error);
        case AssetKind::height_map: return picture_fits(file, max_height_map_side, kind, error);
        case AssetKind::mesh:
            // Tested before mesh_fits, which reads the whole file line by line. When file_size
            // fails it returns the largest value, so without the `!ec` test an unknown size would
            // count as too big.
            if (!ec && size > max_mesh_bytes) {
                error = "is " + std::to_string(size) + " bytes; an OBJ mesh is at most " + std::to_string(max_mesh_bytes);
                return false;
            }
            return mesh_fits(file, error);
        case AssetKind::material:
            if (!ec && size > max_material_bytes) {
                error = "is " + std::to_string(size) + " bytes; an MTL file is at most " + std::to_string(max_material_bytes);
                return false;
            }
            return true;
        case AssetKind::clip:
            if (!ec && size > max_clip_bytes) {
                error = "is " + std::to_string(size) + " bytes; a sound clip is at most " + std::to_string(max_clip_bytes);
                return false;
            }
            return true;
    }
    return true;
}

}  // namespace rb
