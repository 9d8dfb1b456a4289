/*
 * Builds triangle meshes from three sources: primitives by name, OBJ files of the scenes folder,
 * and grids of terrain heights. The primitive helpers append to a mesh and count their indices
 * from the vertices already there, so a shape can be put together from several pieces. An OBJ
 * passes the file check, the parser and the material checks before its corners are copied out, and
 * a refusal at any of these gives a reason and no mesh. The library on top keeps each outcome by
 * file name, failures included.
 */
#include "engine/render/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include <glm/geometric.hpp>
#include <tiny_obj_loader.h>

#include "engine/asset_files.h"

namespace rb {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Only "meshes/NAME.obj" or "models/NAME.obj" with a plain NAME: a scene file must not reach
// outside its folder.
bool plain_mesh_path(std::string_view file) {
    constexpr std::string_view suffix = ".obj";
    const std::string_view prefix = file.starts_with("models/") ? "models/" : "meshes/";
    // Longer than prefix and suffix together means the name has at least one character, which
    // front() below needs.
    if (file.size() <= prefix.size() + suffix.size() || !file.starts_with(prefix) || !file.ends_with(suffix)) return false;
    const std::string_view name = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    if (name.front() == '.') return false;
    // Separators would lead into other folders, and a NUL would cut the path short wherever it is
    // read as a C string.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// Appends the parallelogram spanned by `u` and `v` from `origin`, with four vertices of its own so
// that neighbouring faces keep hard edges. The caller may give `u` and `v` in either order, since
// the winding is worked out from `normal`.
void add_quad(MeshData& m, glm::vec3 origin, glm::vec3 u, glm::vec3 v, glm::vec3 normal) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({origin, normal, {0, 0}});
    m.vertices.push_back({origin + u, normal, {1, 0}});
    m.vertices.push_back({origin + u + v, normal, {1, 1}});
    m.vertices.push_back({origin + v, normal, {0, 1}});
    // Counter-clockwise seen from the side the normal points to.
    const bool ccw = glm::dot(glm::cross(u, v), normal) > 0;
    // The top of the box has u = (1, 0, 0) and v = (0, 0, -1), whose cross product is +y like its
    // normal, so it takes this branch. The plane has u along +x and v along +z, whose cross
    // product is -y against a normal of +y, so it takes the other.
    if (ccw) m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// A cube of side 1 about the origin: 24 vertices rather than 8, because each corner needs a
// separate normal for each of its three faces.
MeshData box() {
    MeshData m;
    const float h = 0.5f;
    add_quad(m, {-h, -h, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    add_quad(m, {h, -h, -h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    add_quad(m, {h, -h, h}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    add_quad(m, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    add_quad(m, {-h, h, h}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    add_quad(m, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    return m;
}

// Rings of a surface of revolution about y: `profile` gives (radius, y, normal in the r-y plane)
// from bottom to top.
struct ProfilePoint {
    float radius;
    float y;
    glm::vec2 normal;  // (outward, up)
};

// Sweeps `profile` around the y axis, one ring of vertices per point. It needs at least two
// points, as the texture's v divides by rings - 1, and they must run bottom to top: the reverse
// order would turn the triangles inside out.
void add_revolution(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const auto rings = static_cast<std::uint32_t>(profile.size());
    for (std::uint32_t r = 0; r < rings; ++r) {
        const ProfilePoint& p = profile[r];
        // One vertex more than there are segments: the last stands where the first does but has u
        // = 1 instead of 0, so the texture does not run backwards across the seam. 24 segments
        // give 25 vertices a ring.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 dir(std::sin(a), 0, std::cos(a));
            m.vertices.push_back({dir * p.radius + glm::vec3(0, p.y, 0),
                                  glm::normalize(dir * p.normal.x + glm::vec3(0, p.normal.y, 0)),
                                  {static_cast<float>(s) / static_cast<float>(segments),
                                   static_cast<float>(r) / static_cast<float>(rings - 1)}});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r + 1 < rings; ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // a and b are neighbours on this ring, c and d the ones above them. At angle 0, a
            // faces +z with b toward +x and c upward, so a, b, c is counter-clockwise from
            // outside. Where a ring has radius 0, one triangle of each pair has no area.
            const std::uint32_t a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
        }
}

// A fan around a centre vertex. The rim has its own vertices, so a cap's flat normal does not mix
// with the side wall's outward one.
void add_disc(MeshData& m, float y, float radius, bool up, int segments) {
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const glm::vec3 normal(0, up ? 1.0f : -1.0f, 0);
    m.vertices.push_back({{0, y, 0}, normal, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        const float a = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)}, normal,
                              {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        const std::uint32_t a = centre + 1 + s, b = a + 1;
        // a lies toward +z and b toward +x at the start of the rim, so centre, a, b turns
        // counter-clockwise seen from above; the lower cap swaps them.
        if (up) m.indices.insert(m.indices.end(), {centre, a, b});
        else m.indices.insert(m.indices.end(), {centre, b, a});
    }
}

// Half-sphere rings from the equator toward a pole at `sign` (1 top, -1 bottom), centred at y0.
void hemisphere_profile(std::vector<ProfilePoint>& out, float radius, float y0, int sign, int steps) {
    for (int i = 0; i <= steps; ++i) {
        // The bottom half counts backward, from pole to equator, so both halves come out in rising
        // y as add_revolution needs. With 8 steps and sign -1, i = 0 gives k = 8, the pole, and i
        // = 8 gives k = 0, the equator.
        const int k = sign > 0 ? i : steps - i;
        const float a = 0.5f * pi * static_cast<float>(k) / static_cast<float>(steps);
        // The pole is exact: a ring of rounding noise there would make slivers facing inward.
        const float c = k == steps ? 0.0f : std::cos(a), s = k == steps ? 1.0f : std::sin(a);
        out.push_back({radius * c, y0 + static_cast<float>(sign) * radius * s, {c, static_cast<float>(sign) * s}});
    }
}

MeshData sphere() {
    MeshData m;
    std::vector<ProfilePoint> profile;
    hemisphere_profile(profile, 0.5f, 0, -1, 8);
    // Both halves contain the equator. Keeping the two would add a band of triangles without
    // height, so the lower one's is dropped, leaving 9 - 1 + 9 = 17 rings.
    profile.pop_back();
    hemisphere_profile(profile, 0.5f, 0, 1, 8);
    add_revolution(m, profile, 24);
    return m;
}

MeshData capsule() {
    MeshData m;
    std::vector<ProfilePoint> profile;
    hemisphere_profile(profile, 0.5f, -0.5f, -1, 6);
    // Here both equators stay: they are 1 apart, at y = -0.5 and 0.5, and the band between them is
    // the straight wall. The whole capsule is 2 high and 1 wide.
    hemisphere_profile(profile, 0.5f, 0.5f, 1, 6);
    add_revolution(m, profile, 24);
    return m;
}

// 2 high and 1 wide, like the capsule. The wall needs only two rings, since its normals do not
// change with height.
MeshData cylinder() {
    MeshData m;
    add_revolution(m, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}}, 24);
    add_disc(m, 1, 0.5f, true, 24);
    add_disc(m, -1, 0.5f, false, 24);
    return m;
}

MeshData plane() {
    MeshData m;
    // 10 x 10 m facing +y; texture coordinates span the whole plane once.
    add_quad(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0});
    return m;
}

MeshData quad() {
    MeshData m;
    // Faces -z, against the cross product of its edges, so add_quad takes the reversed winding.
    add_quad(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    return m;
}

}  // namespace

// Names match exactly, case included. Each call builds a new mesh, so a caller that needs one
// often should keep it.
std::optional<MeshData> primitive_mesh(std::string_view name) {
    if (name == "box") return box();
    if (name == "sphere") return sphere();
    if (name == "capsule") return capsule();
    if (name == "cylinder") return cylinder();
    if (name == "plane") return plane();
    if (name == "quad") return quad();
    return std::nullopt;
}

namespace {

// Reads the MTL files an OBJ names through the scene's file checks, relative to the OBJ's folder.
// The first refusal is kept: the OBJ then fails as a whole rather than drawing uncoloured.
class SceneMaterialReader : public tinyobj::MaterialReader {
public:
    // Holds `assets` by reference, so it must not outlive it.
    SceneMaterialReader(const AssetFiles& assets, std::filesystem::path dir) : assets_(assets), dir_(std::move(dir)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials, std::map<std::string, int>* names,
                    std::string* warn, std::string* err) override {
        const std::string relative = (dir_ / name).generic_string();
        std::string problem;
        const std::optional<std::filesystem::path> file = assets_.check(relative, AssetKind::material, problem);
        std::ifstream in;
        if (file) in.open(*file, std::ios::binary);
        if (!file || !in) {
            if (error.empty()) error = "names the material file \"" + relative + "\", which " + (file ? "cannot be read" : problem);
            // The parser treats a material file it could not get as a warning and carries on, so
            // the refusal reaches load_obj through `error`, not through this result.
            return false;
        }
        tinyobj::LoadMtl(names, materials, &in, warn, err);
        return true;
    }

    std::string error;

private:
    const AssetFiles& assets_;
    std::filesystem::path dir_;
};

}  // namespace

std::optional<MeshData> load_obj(const AssetFiles& assets, std::string_view file, std::string& error) {
    const std::optional<std::filesystem::path> found = assets.check(file, AssetKind::mesh, error);
    if (!found) return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return std::nullopt;
    }
    // Takes the folder from the name in the scene, not from the path found on disk, so a material
    // file goes through the same check with a path of the same form: "models/a.obj" naming "a.mtl"
    // asks for "models/a.mtl".
    SceneMaterialReader material_reader(assets, std::filesystem::path(std::string(file)).parent_path());
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    // The two flags ask for triangles and for no made-up vertex colours. The k / 3 and the steps
    // of three below hold only because every face arrives as triangles.
    const bool parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, &material_reader, true, false);
    // Looked at before `parsed`, which can be true even though a material file was refused.
    if (!material_reader.error.empty()) {
        error = material_reader.error;
        return std::nullopt;
    }
    if (!parsed) {
        error = err.empty() ? "cannot be read" : err;
        return std::nullopt;
    }
    // The reader leaves a face of an unknown material uncoloured and only warns: a misspelt name
    // would go unseen.
    if (const std::size_t at = warn.find("] not found in .mtl"); at != std::string::npos) {
        // `at` is the closing bracket, so the cut keeps it and the message reads: uses material [
        // 'red' ] that no material file of it defines. This leans on the parser's wording; if that
        // changes, the test above stops matching and such files load uncoloured.
        const std::size_t begin = warn.rfind("material [", at);
        error = "uses " + (begin == std::string::npos ? std::string("a material") : warn.substr(begin, at + 1 - begin)) +
                " that no material file of it defines";
        return std::nullopt;
    }
    // One colour per material in the parser's order, so a face's material id indexes it directly.
    std::vector<glm::vec3> palette;
    palette.reserve(materials.size());
    for (const tinyobj::material_t& material : materials) {
        const glm::vec3 kd(material.diffuse[0], material.diffuse[1], material.diffuse[2]);
        // Clamping does not remove a NaN, so this has to come first.
        if (!std::isfinite(kd.x) || !std::isfinite(kd.y) || !std::isfinite(kd.z)) {
            error = "has the material \"" + material.name + "\" with a diffuse colour that is not a number";
            return std::nullopt;
        }
        palette.push_back(glm::clamp(kd, glm::vec3(0.0f), glm::vec3(1.0f)));
    }
    MeshData m;
    for (const tinyobj::shape_t& shape : shapes) {
        // Marks where this shape's corners begin, so the pass for flat normals below touches them
        // alone.
        std::size_t first_face_vertex = m.vertices.size();
        // Every face corner becomes its own vertex, even where position, normal and texture
        // coordinate repeat. The indices therefore just count up, and a flat normal can be written
        // to one triangle without changing its neighbours.
        for (std::size_t k = 0; k < shape.mesh.indices.size(); ++k) {
            const tinyobj::index_t& index = shape.mesh.indices[k];
            Vertex v{};
            const auto vi = static_cast<std::size_t>(index.vertex_index);
            // Tests the last of the three floats: with 4 vertices, 12 floats, index 3 reaches
            // float 11 and passes, while index 4 would reach 14 and is refused. A bad position
            // fails the file; a bad normal or texture coordinate is merely left out.
            if (index.vertex_index < 0 || 3 * vi + 2 >= attrib.vertices.size()) {
                error = "a face names a vertex the file does not have";
                return std::nullopt;
            }
            v.position = {attrib.vertices[3 * vi], attrib.vertices[3 * vi + 1], attrib.vertices[3 * vi + 2]};
            if (const auto ni = static_cast<std::size_t>(index.normal_index); index.normal_index >= 0 && 3 * ni + 2 < attrib.normals.size())
                v.normal = {attrib.normals[3 * ni], attrib.normals[3 * ni + 1], attrib.normals[3 * ni + 2]};
            if (const auto ti = static_cast<std::size_t>(index.texcoord_index);
                index.texcoord_index >= 0 && 2 * ti + 1 < attrib.texcoords.size())
                v.uv = {attrib.texcoords[2 * ti], attrib.texcoords[2 * ti + 1]};
            // Triangulated: face k / 3. A face before any `usemtl` (-1) stays white.
            const std::size_t face = k / 3;
            if (face < shape.mesh.material_ids.size()) {
                const int id = shape.mesh.material_ids[face];
                if (id >= 0 && static_cast<std::size_t>(id) < palette.size()) v.color = palette[static_cast<std::size_t>(id)];
            }
            m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back(v);
        }
        // Faces without normals get their flat face normal.
        for (std::size_t i = first_face_vertex; i + 2 < m.vertices.size(); i += 3) {
            Vertex* tri = &m.vertices[i];
            // One corner without a normal is enough to replace all three, so a triangle is not
            // shaded from a mix of given and computed ones.
            if (tri[0].normal != glm::vec3(0) && tri[1].normal != glm::vec3(0) && tri[2].normal != glm::vec3(0)) continue;
            glm::vec3 n = glm::cross(tri[1].position - tri[0].position, tri[2].position - tri[0].position);
            // A triangle with no area has no direction, and normalizing its zero vector would give
            // NaN; +y stands in.
            n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
            for (int k = 0; k < 3; ++k) tri[k].normal = n;
        }
    }
    if (m.indices.empty()) {
        error = "has no faces";
        return std::nullopt;
    }
    return m;
}

// A grid with its corner at the origin, reaching size.x along +x and size.z along +z. Heights that
// are missing, too few or less than 2 x 2 give a flat tile of four vertices at y = 0 instead of an
// error. size.x and size.z must not be zero, since the normals divide by the spacing.
MeshData terrain_mesh(const glm::vec3& size, const std::vector<float>& heights, int columns, int rows) {
    const bool flat = heights.empty() || columns < 2 || rows < 2 ||
                      heights.size() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    const int nx = flat ? 2 : columns;
    const int nz = flat ? 2 : rows;
    auto height = [&](int x, int z) {
        if (flat) return 0.0f;
        // The normals ask for neighbours one step beyond the border; the clamp answers with the
        // edge sample instead of reading outside `heights`.
        x = std::clamp(x, 0, nx - 1);
        z = std::clamp(z, 0, nz - 1);
        return std::clamp(heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)], 0.0f, 1.0f) *
               size.y;
    };
    // Samples lie on both edges, so there is one cell fewer than samples: 5 columns over 8 m stand
    // 2 m apart.
    const float dx = size.x / static_cast<float>(nx - 1);
    const float dz = size.z / static_cast<float>(nz - 1);
    MeshData m;
    m.vertices.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz));
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const glm::vec3 p(static_cast<float>(x) * dx, height(x, z), static_cast<float>(z) * dz);
            // The slope across the two neighbours, negated, leans the normal downhill. With dx =
            // 2, a height of 1 to the left and 3 to the right gives x = (1 - 3) / 4 = -0.5, away
            // from the higher side.
            const glm::vec3 n = glm::normalize(glm::vec3((height(x - 1, z) - height(x + 1, z)) / (2 * dx), 1.0f,
                                                         (height(x, z - 1) - height(x, z + 1)) / (2 * dz)));
            // Texture coordinates follow distance, not the tile's size, so the texture repeats
            // every 10 m on tiles large and small.
            m.vertices.push_back({p, n, {p.x / 10.0f, p.z / 10.0f}});
        }
    for (int z = 0; z + 1 < nz; ++z)
        for (int x = 0; x + 1 < nx; ++x) {
            // a and b are neighbours along x, c and d the same two one row further along z.
            const auto a = static_cast<std::uint32_t>(z * nx + x), b = a + 1, c = a + static_cast<std::uint32_t>(nx), d = c + 1;
            // Counter-clockwise seen from above (+y): a (x, z), c (x, z + 1), b (x + 1, z).
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

// Reads a file at most once per library object. A hit replaces `error` with the stored one, so
// text left from an earlier call does not linger.
std::shared_ptr<const MeshData> MeshLibrary::get(std::string_view file, std::string& error) {
    if (auto it = entries_.find(file); it != entries_.end()) {
        error = it->second.error;
        return it->second.mesh;
    }
    Entry entry;
    if (!plain_mesh_path(file)) {
        entry.error = "a mesh file is \"models/NAME.obj\" or \"meshes/NAME.obj\" of the scenes folder";
    } else if (std::optional<MeshData> data = load_obj(AssetFiles(dir_), file, entry.error)) {
        entry.mesh = std::make_shared<const MeshData>(std::move(*data));
    }
    error = entry.error;
    // Takes its share of the mesh before the entry is moved away; the caller and the table then
    // own it together.
    auto mesh = entry.mesh;
    entries_.emplace(std::string(file), std::move(entry));
    return mesh;
}

}  // namespace rb
