#pragma once
// Deployment settings: the web addresses and ids that differ between builds of the game. They are
// read once at start-up from config/settings.json (or the file a command-line option names) so
// that no address or id is written into code. The reader is strict: a mistyped or missing setting
// stops start-up with a message that says where the file is wrong and what to write instead.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rb {

// One setting the game knows: its key in the file and a one-line meaning for messages.
struct SettingKey {
    std::string_view name;
    std::string_view meaning;
};

// Names the file and the key or place in it, and says what was expected there.
struct SettingsError {
    std::string message;
};

class Settings {
public:
    // No settings at all: for tools and tests that read none.
    Settings() = default;

    // Every setting the game reads, in the order of the table in settings.cpp.
    static std::span<const SettingKey> known_keys();

    static std::variant<Settings, SettingsError> read_file(const std::string& path);
    // file_name is only used in messages.
    static std::variant<Settings, SettingsError> parse(std::string_view text, const std::string& file_name);

    // Value of a known key; every known key is present once the file was read. Asking for an
    // unknown key is a programming error (asserted; an empty string in release builds).
    const std::string& get(std::string_view key) const;
    // Whether key is a setting of the table (every one of them is present once the file was read).
    bool has(std::string_view key) const;
    // Every value, in table order, for the opener's list of allowed addresses.
    std::vector<std::string> values() const;

private:
    // values_[i] belongs to known_keys()[i].
    std::vector<std::string> values_;
};

}  // namespace rb
