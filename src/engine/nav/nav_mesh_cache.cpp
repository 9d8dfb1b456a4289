/*
 * Keeps built meshes on disk, one file per key, where the key hashes the geometry, the settings
 * and the format versions. A file is a fixed header (magic at byte 0, format at 8, key at 16, data
 * length at 24, data hash at 32) followed by the mesh bytes. Reading checks all of these before it
 * reports a hit. Writing fills a temporary file and renames it into place, so readers do not meet
 * a half-written one.
 */
#include "engine/nav/nav_mesh_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <recastnavigation/DetourNavMesh.h>

namespace rb {

namespace fs = std::filesystem;

namespace {

constexpr char magic[8] = {'R', 'B', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise this when the header or the data changes its layout: it feeds the key as well as the
// header, so old files are no longer looked up.
constexpr std::uint32_t format = 1;
// Far above any mesh a scene makes; a header claiming more is garbage, not a mesh to allocate for.
constexpr std::uint64_t max_data = 512ull << 20;

// Lowest byte first, whatever the machine's own order: format 1 in four bytes is 1, 0, 0, 0. The
// caller keeps at + bytes within the header.
void put(std::array<unsigned char, NavMeshCache::header_size>& h, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t get(const std::array<unsigned char, NavMeshCache::header_size>& h, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Each byte is widened before the shift, because shifting an int by up to 56 bits is
    // undefined.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(h[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

// Closes the descriptor when the read is over, whichever way it ends.
struct FileDescriptor {
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() { ::close(fd); }
    // A copy would close the same descriptor a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

// False when the file ends (or fails) before `size` bytes.
bool read_all(int fd, unsigned char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, out, size);
        // A signal arrived before any byte did, so the read is simply tried again. A short read is
        // no failure either: the loop asks for the rest.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Hashes the object's raw bytes, so T must have no padding, whose content is not fixed.
template <class T>
std::uint64_t hash_value(std::uint64_t hash, const T& value) {
    return fnv1a(&value, sizeof(value), hash);
}

}  // namespace

// Passing an earlier result as `hash` continues it, which is how the key chains its parts. The
// product wraps modulo 2^64 by design, and zero bytes return `hash` unchanged.
std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t nav_cache_key(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                            const NavBuildSettings& s) {
    std::uint64_t h = fnv1a(magic, sizeof(magic));
    h = hash_value(h, format);
    h = hash_value(h, static_cast<std::int32_t>(DT_NAVMESH_VERSION));
    // Listed by hand: a new setting that shapes the mesh must be added here, or changing it would
    // still find the old file.
    for (float f : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.agent_climb, s.agent_max_slope,
                    s.region_min_size, s.region_merge_size, s.edge_max_length, s.edge_max_error,
                    s.detail_sample_distance, s.detail_max_error})
        h = hash_value(h, f);
    // The counts go in ahead of the lists, so the same bytes split differently between vertices
    // and indices do not form the same input.
    h = hash_value(h, static_cast<std::uint64_t>(vertices.size()));
    if (!vertices.empty()) h = fnv1a(vertices.data(), vertices.size() * sizeof(glm::vec3), h);
    h = hash_value(h, static_cast<std::uint64_t>(indices.size()));
    if (!indices.empty()) h = fnv1a(indices.data(), indices.size() * sizeof(int), h);
    return h;
}

fs::path NavMeshCache::file_for(std::uint64_t key) const {
    // Sixteen padded hex digits make every name 28 characters long: key 255 gives
    // navmesh-00000000000000ff.bin.
    char name[40];
    std::snprintf(name, sizeof(name), "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return dir_ / name;
}

NavMeshCache::Read NavMeshCache::read(std::uint64_t key) const {
    Read r;
    if (!enabled()) return r;
    const fs::path file = file_for(key);
    // Drops bytes already read, so a rejected file hands out no partial mesh.
    auto reject = [&r](std::string why) {
        r.outcome = Outcome::rejected;
        r.problem = std::move(why);
        r.data.clear();
        return r;
    };
    // Without blocking: a named pipe in the file's place would wait for a writer for ever. Only
    // a regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // No file, or no directory, is the ordinary case of a mesh not stored yet and carries no
    // problem text.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? r : reject("it cannot be read");
    const FileDescriptor closer(fd);
    struct stat st {};
    // Asked of the open descriptor rather than the path, so the answer is about the file being
    // read even if another replaces it meanwhile.
    if (::fstat(fd, &st) != 0) return reject("its size cannot be read");
    if (!S_ISREG(st.st_mode)) return reject("it is not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::array<unsigned char, header_size> header{};
    if (size < header_size || !read_all(fd, header.data(), header_size)) return reject("it is shorter than its header");
    if (std::memcmp(header.data(), magic, sizeof(magic)) != 0) return reject("it is not a mesh cache file");
    if (get(header, 8, 4) != format) return reject("it has another format");
    // Catches a file that was renamed or copied to another key's name.
    if (get(header, 16, 8) != key) return reject("it was built from other input");
    const std::uint64_t length = get(header, 24, 8);
    // Settled before the resize below, so a damaged header cannot cause a huge allocation. The
    // subtraction cannot wrap, as the size was found to be at least header_size.
    if (length == 0 || length > max_data || length != size - header_size)
        return reject("its length does not match its header");
    r.data.resize(static_cast<std::size_t>(length));
    if (!read_all(fd, r.data.data(), r.data.size())) return reject("it is truncated");
    if (fnv1a(r.data.data(), r.data.size()) != get(header, 32, 8)) return reject("its content does not match its hash");
    r.outcome = Outcome::hit;
    return r;
}

bool NavMeshCache::write(std::uint64_t key, const std::vector<unsigned char>& data, std::string& problem) const {
    // With the cache off there is nothing to store, which is no failure.
    if (!enabled()) return true;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        problem = "cannot create " + dir_.string() + ": " + ec.message();
        return false;
    }
    // Zeroed so that bytes no field covers, such as 12 to 15, are the same in every file.
    std::array<unsigned char, header_size> header{};
    std::memcpy(header.data(), magic, sizeof(magic));
    put(header, 8, format, 4);
    put(header, 16, key, 8);
    put(header, 24, data.size(), 8);
    put(header, 32, fnv1a(data.data(), data.size()), 8);
    const fs::path file = file_for(key);
    // In the same directory as the final file, because a rename works only within one file system.
    fs::path temporary = file;
    // The process id alone does not tell writers apart where every process has the same one
    // (the web toolchain's runtime gives each the same id), so a random word goes beside it.
    std::uint64_t word = 0;
    if (::getentropy(&word, sizeof word) != 0)
        word = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(word);
    // Whatever stands in its place (a pipe would block the write) goes first.
    fs::remove(temporary, ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header.data()), header_size);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.flush();
        // A failed open, write or flush all show up here. The flush comes first so that a full
        // disk is noticed before the rename.
        if (!out) {
            fs::remove(temporary, ec);
            problem = "cannot write " + temporary.string();
            return false;
        }
    }
    // The block above has closed the stream by now. The rename replaces an older file of the same
    // key in one step, so of two writers the later one wins.
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        problem = "cannot move the mesh into " + file.string();
        return false;
    }
    return true;
}

}  // namespace rb
