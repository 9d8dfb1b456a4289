// Fuzz target: the settings file. A rejected file is one message that starts with its name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "engine/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = rb::Settings::parse(text, "settings.json");
    if (const auto* bad = std::get_if<rb::SettingsError>(&read); bad && bad->message.rfind("settings.json: ", 0) != 0) {
        std::fprintf(stderr, "fuzz: a settings error that does not name the file: %s\n", bad->message.c_str());
        std::abort();
    }
    return 0;
}
