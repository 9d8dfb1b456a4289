// Fuzz target: a scenario script, as `roadbound sim` reads it before anything runs. A rejected
// script is one message naming the file and the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "app/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto read = rb::parse_script(text, "fuzz.scn");
    if (const auto* bad = std::get_if<rb::ScriptError>(&read); bad && bad->message.rfind("fuzz.scn:", 0) != 0) {
        std::fprintf(stderr, "fuzz: a script error that does not name the file: %s\n", bad->message.c_str());
        std::abort();
    }
    return 0;
}
