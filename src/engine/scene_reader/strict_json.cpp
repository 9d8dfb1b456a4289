#include "engine/scene_reader/strict_json.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/text.h"

namespace rb {

using nlohmann::json;
namespace fs = std::filesystem;

std::string escape_pointer_token(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

namespace {

// "line L, column C" of the character before 1-based byte position `byte`, as the parser counts.
std::string line_and_column(const std::string& text, std::size_t byte) {
    const std::size_t at = std::min<std::size_t>(byte == 0 ? 0 : byte - 1, text.size());
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t column = line_start == std::string::npos ? at + 1 : at - line_start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the document as the library's own parser does, and refuses two things it would let
// through: a key given twice in one object (the last would silently win, so a typo loses a
// value) and nesting deeper than SceneLibrary::max_json_depth (every later walk over the
// document would go that deep). No error leaves as an exception: each becomes `problem`, with
// the place as a JSON pointer or, for the parser's own errors, a line and column.
class StrictJson {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<json>;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    StrictJson(const std::string& text, json& out) : text_(text), dom_(out, false) {}

    std::optional<SceneError> problem;  // file left empty: the caller knows it

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return value() && dom_.number_float(v, s); }
    bool string(string_t& v) { return value() && dom_.string(v); }
    bool binary(binary_t& v) { return value() && dom_.binary(v); }
    bool start_object(std::size_t n) { return value() && open(true) && dom_.start_object(n); }
    bool start_array(std::size_t n) { return value() && open(false) && dom_.start_array(n); }
    bool end_object() {
        open_.pop_back();
        return dom_.end_object();
    }
    bool end_array() {
        open_.pop_back();
        return dom_.end_array();
    }
    bool key(string_t& k) {
        Open& object = open_.back();
        if (!object.keys.insert(k).second) {
            object.key = k;
            problem = SceneError{"", pointer(), "the key \"" + k + "\" appears more than once in this object; give each key once"};
            return false;
        }
        object.key = k;
        return dom_.key(k);
    }
    template <class Exception>
    bool parse_error(std::size_t byte, const std::string&, const Exception& e) {
        const bool syntax = e.id >= 100 && e.id < 200;
        problem = SceneError{"", "", (syntax ? "is not valid JSON: " : "cannot be read: ") + line_and_column(text_, byte) +
                                         ": " + text_after_colon(e.what()) + (e.id == 406 ? " (numbers must fit a double)" : "")};
        return false;
    }
    bool is_errored() const { return dom_.is_errored(); }

private:
    struct Open {
        bool object;
        std::size_t index = 0;  // elements so far, in an array
        std::string key;        // the key being read, in an object
        std::set<std::string, std::less<>> keys;
    };

    // Before every value: it takes the next place in an open array.
    bool value() {
        if (!open_.empty() && !open_.back().object) ++open_.back().index;
        return true;
    }
    bool open(bool object) {
        if (open_.size() >= SceneLibrary::max_json_depth) {
            problem = SceneError{"", pointer(), "values nest deeper than " + std::to_string(SceneLibrary::max_json_depth) +
                                                    " levels; keep the nesting shallower"};
            return false;
        }
        open_.push_back(Open{object, 0, {}, {}});
        return true;
    }
    std::string pointer() const {
        std::string out;
        for (const Open& o : open_) out += "/" + (o.object ? escape_pointer_token(o.key) : std::to_string(o.index - 1));
        return out;
    }

    const std::string& text_;
    Dom dom_;
    std::vector<Open> open_;
};

}  // namespace

const json* read_json_file(const fs::path& path, const std::string& shown, std::vector<std::unique_ptr<json>>& documents,
                           std::vector<SceneError>& errors) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::string text(ec ? 0 : size, '\0');
    if (!in || ec || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        errors.push_back({shown, "", "cannot be read"});
        return nullptr;
    }
    auto document = std::make_unique<json>();
    StrictJson reader(text, *document);
    const bool read = json::sax_parse(text, &reader, json::input_format_t::json, true);
    if (!read || reader.problem || reader.is_errored()) {
        SceneError e = reader.problem.value_or(SceneError{"", "", "is not valid JSON"});
        e.file = shown;
        errors.push_back(std::move(e));
        return nullptr;
    }
    documents.push_back(std::move(document));
    return documents.back().get();
}

}  // namespace rb
