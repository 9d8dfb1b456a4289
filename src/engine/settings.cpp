#include "engine/settings.h"

#include "engine/text.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

namespace rb {

namespace {

// Every setting the game reads. Add a row here and a value to config/settings.json together.
constexpr SettingKey known_table[] = {
    {"store_page", "this game's store page"},
    {"privacy_policy", "the privacy policy page"},
    {"more_games", "another product's store page"},
    {"banner_id_1", "ad-unit id of banner slot 1"},
    {"banner_id_2", "ad-unit id of banner slot 2"},
    {"banner_id_3", "ad-unit id of banner slot 3"},
    {"banner_id_4", "ad-unit id of banner slot 4"},
    {"interstitial_id_1", "ad-unit id of interstitial slot 1"},
    {"interstitial_id_2", "ad-unit id of interstitial slot 2"},
    {"interstitial_id_3", "ad-unit id of interstitial slot 3"},
    {"interstitial_id_4", "ad-unit id of interstitial slot 4"},
    {"video_game_id", "the video ad network's game id for the ad mediation (7 digits)"},
    {"rewarded_video_game_id", "the video ad network's game id for the rewarded video (7 digits)"},
    {"promo_pebble", "store page of the first promoted product"},
    {"promo_lumen", "store page of the second promoted product"},
    {"promo_cinder", "store page of the third promoted product"},
    {"promo_quartz", "store page of the fourth promoted product"},
};

using Json = nlohmann::json;

// A key as it appears in a message: quoted, with anything unprintable escaped, so a stray byte in
// the file cannot garble the start-up log.
std::string in_quotes(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::optional<std::size_t> known_index(std::string_view key) {
    for (std::size_t i = 0; i < std::size(known_table); ++i) {
        if (known_table[i].name == key) return i;
    }
    return std::nullopt;
}

// The known key a typo most likely meant: one that differs only by case or by one or two letters.
std::optional<std::string> closest_known(std::string_view key) {
    std::vector<std::string> names;
    for (const SettingKey& known : known_table) names.emplace_back(known.name);
    std::string best = closest_name(key, names);
    if (best.empty()) return std::nullopt;
    return best;
}

std::string known_names() {
    std::string names;
    for (const SettingKey& known : known_table) {
        if (!names.empty()) names += ", ";
        names += known.name;
    }
    return names;
}

// "line L, column C" of the character at 1-based byte position `byte`, as the JSON parser reports
// it; a position past the end names the place just after the last character.
std::string place_of(std::string_view text, std::size_t byte) {
    const std::size_t at = std::min(byte == 0 ? 0 : byte - 1, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1);
}

// The parser's own description without its "[json.exception...] parse error at ...:" prefix, which
// would repeat the place with its own (differently counted) column.
std::string parser_detail(const char* what) {
    std::string_view text = what;
    if (const std::size_t end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
    if (text.starts_with("parse error")) {
        if (const std::size_t colon = text.find(": "); colon != std::string_view::npos) text.remove_prefix(colon + 2);
    }
    return std::string(text);
}

// Walks the JSON text event by event. It keeps going after a problem with the settings so that
// a syntax error anywhere in the file is reported first: it is the one to fix before any other.
class Reader final : public nlohmann::json_sax<Json> {
public:
    Reader(std::string_view text, const std::string& file_name)
        : text_(text), file_name_(file_name), values_(std::size(known_table)) {}

    std::optional<std::string> syntax_error;
    std::optional<std::string> settings_error;

    std::vector<std::optional<std::string>> take_values() { return std::move(values_); }

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    bool number_integer(number_integer_t) override { return scalar("a number"); }
    bool number_unsigned(number_unsigned_t) override { return scalar("a number"); }
    bool number_float(number_float_t, const string_t&) override { return scalar("a number"); }
    bool binary(binary_t&) override { return scalar("binary data"); }

    bool string(string_t& value) override {
        if (in_top_object() && current_ && !values_[*current_]) values_[*current_] = std::move(value);
        return scalar("a string");
    }

    bool start_object(std::size_t) override {
        if (depth_ == 0) top_is_object_ = true;
        return open("an object");
    }
    bool start_array(std::size_t) override { return open("an array"); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        if (!in_top_object()) return true;
        current_ = known_index(key);
        if (!current_) {
            std::string message = "unknown setting " + in_quotes(key) + ": expected one of: " + known_names();
            if (const auto suggestion = closest_known(key)) message += " (did you mean " + in_quotes(*suggestion) + "?)";
            note(std::move(message));
        } else if (seen_[*current_]) {
            note("setting " + in_quotes(key) + " appears more than once: expected each setting once");
            current_.reset();
        } else {
            seen_[*current_] = true;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& error) override {
        std::string detail = parser_detail(error.what());
        // Hand-edited files pick up comments; JSON has none, so say so rather than "invalid literal".
        if (last_token.starts_with('/')) detail += "; comments are not allowed";
        if (detail.find("expected") == std::string::npos) detail += "; expected JSON text";
        syntax_error = file_name_ + ": " + place_of(text_, position) + ": not valid JSON: " + detail;
        return false;
    }

private:
    bool in_top_object() const { return top_is_object_ && depth_ == 1; }

    // A value that is not an object or array; `found` names its kind for messages.
    bool scalar(std::string_view found) {
        check_value(found);
        return true;
    }
    bool open(std::string_view found) {
        check_value(found);
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    void check_value(std::string_view found) {
        if (depth_ == 0) {
            if (found != "an object") {
                note("top level: expected an object of settings ({\"name\": \"value\", ...}), found " + std::string(found));
            }
            return;
        }
        if (!in_top_object() || !current_) return;
        if (found != "a string") {
            note("setting " + in_quotes(known_table[*current_].name) + " (" + std::string(known_table[*current_].meaning) +
                 "): expected a string, found " + std::string(found));
        }
        current_.reset();
    }

    // Keeps the first problem: later ones are often consequences of it.
    void note(std::string problem) {
        if (!settings_error) settings_error = file_name_ + ": " + problem;
    }

    std::string_view text_;
    const std::string& file_name_;
    std::vector<std::optional<std::string>> values_;
    std::vector<bool> seen_ = std::vector<bool>(std::size(known_table));
    std::optional<std::size_t> current_;  // the known key whose value comes next, if any
    int depth_ = 0;
    bool top_is_object_ = false;
};

}  // namespace

std::span<const SettingKey> Settings::known_keys() { return known_table; }

std::variant<Settings, SettingsError> Settings::read_file(const std::string& path) {
    const auto unreadable = [&path](int error) {
        return SettingsError{path + ": cannot read the settings file (" + std::generic_category().message(error) +
                             "): expected a readable JSON file"};
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return unreadable(errno);

    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, count);
    if (std::ferror(file.get())) return unreadable(errno);
    return parse(text, path);
}

std::variant<Settings, SettingsError> Settings::parse(std::string_view text, const std::string& file_name) {
    Reader reader(text, file_name);
    Json::sax_parse(text.begin(), text.end(), &reader);
    if (reader.syntax_error) return SettingsError{*reader.syntax_error};
    if (reader.settings_error) return SettingsError{*reader.settings_error};

    std::vector<std::optional<std::string>> values = reader.take_values();
    std::string missing;
    std::size_t missing_count = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i]) continue;
        if (!missing.empty()) missing += ", ";
        missing += in_quotes(known_table[i].name) + " (" + std::string(known_table[i].meaning) + ")";
        ++missing_count;
    }
    if (missing_count > 0) {
        return SettingsError{file_name + ": missing setting" + (missing_count > 1 ? "s " : " ") + missing +
                             ": expected a string value for " + (missing_count > 1 ? "each" : "it")};
    }

    Settings settings;
    settings.values_.reserve(values.size());
    for (std::optional<std::string>& value : values) settings.values_.push_back(std::move(*value));
    return settings;
}

const std::string& Settings::get(std::string_view key) const {
    static const std::string none;
    const std::optional<std::size_t> index = known_index(key);
    assert(index && "Settings::get: not a key of the settings table");
    return index && *index < values_.size() ? values_[*index] : none;
}

bool Settings::has(std::string_view key) const { return known_index(key).has_value(); }

std::vector<std::string> Settings::values() const { return values_; }

}  // namespace rb
