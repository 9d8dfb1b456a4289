// The crash drill's reading of its variable and its count of frames, the same on every
// platform; how it crashes is each platform's own (`CrashDrill::crash` beside its crash report).

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "app/crash_report.h"

namespace rb {

std::unique_ptr<CrashDrill> CrashDrill::from_environment() {
    const char* value = std::getenv(variable);
    if (!value) return nullptr;
    const std::string text = value;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return nullptr;
    const std::string kind = text.substr(0, colon);
    if (kind != "segv" && kind != "abort" && kind != "fpe" && kind != "bus" && kind != "terminate" && kind != "segv-in-report")
        return nullptr;
    std::uint64_t frames = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, frames);
    if (ec != std::errc() || end != last) return nullptr;
    return std::unique_ptr<CrashDrill>(new CrashDrill(kind, frames));
}

void CrashDrill::framed(float) {
    if (++frame_ >= frames_) crash();
}

void CrashDrill::finished() { crash(); }

}  // namespace rb
