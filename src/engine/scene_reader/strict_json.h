#pragma once
// Reading the scene folder's JSON files strictly, for every job of SceneLibrary::load: the
// document as nlohmann/json builds it, refusing a key given twice in one object and nesting
// deeper than SceneLibrary::max_json_depth; each fault a SceneError naming its place.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene_file.h"

namespace rb {

// A key as one token of a JSON pointer ("~" as "~0", "/" as "~1").
std::string escape_pointer_token(std::string_view token);

// Reads and parses the file at `path` (shown in errors as `shown`) and keeps the document in
// `documents`; null, with one error appended, when it cannot be read or is not strict JSON.
const nlohmann::json* read_json_file(const std::filesystem::path& path, const std::string& shown,
                                     std::vector<std::unique_ptr<nlohmann::json>>& documents,
                                     std::vector<SceneError>& errors);

}  // namespace rb
