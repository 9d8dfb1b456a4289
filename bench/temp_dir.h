#pragma once
// Scratch folders for the benchmarks' generated scene files: the tests' own scratch-folder type.

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace bench {

using TempDir = rb::test::TempDir;

inline bool write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace bench
