#include "engine/system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <spawn.h>
#include <sys/wait.h>

#include "engine/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

extern char** environ;

namespace rb {

namespace {

constexpr std::array<std::string_view, 3> allowed_schemes = {"http://", "https://", "market://"};

// The address as it may appear in a log line: quoted, anything unprintable shown as \xNN, and
// cut short, so a hostile address cannot forge or flood transcript lines.
std::string for_log(std::string_view address) {
    constexpr std::size_t longest = 200;
    std::string shown = "\"";
    for (const char c : address.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    shown += address.size() > longest ? "\"..." : "\"";
    return shown;
}

}  // namespace

System::System(const Log& log) : log_(log) {}

System::~System() { reap_finished(); }

bool System::open_url(std::string_view address) {
    if (const std::optional<std::string> reason = refusal(address)) {
        log_.error("cannot open address " + for_log(address) + ": " + *reason);
        return false;
    }
    if (opener_) {
        opener_(address);
    } else {
        start_system_opener(address);
    }
    return true;
}

void System::set_opener(Opener opener) { opener_ = std::move(opener); }

void System::allow(std::vector<std::string> addresses) { allowed_ = std::move(addresses); }

std::optional<std::string> System::refusal(std::string_view address) const {
    if (address.empty()) return "the address is empty";
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') return "it contains a space (write it as %20)";
        if (byte < 0x20 || byte == 0x7f) return "it contains a control character";
        if (byte > 0x7f) return "it contains a non-ASCII byte (percent-encode it)";
    }
    // Every allowed scheme starts with a letter, so the address can never be taken for an option
    // of the opener.
    const bool scheme_allowed = std::any_of(allowed_schemes.begin(), allowed_schemes.end(), [&](std::string_view scheme) {
        return address.size() > scheme.size() && address.starts_with(scheme);
    });
    if (!scheme_allowed) return "expected an http://, https:// or market:// address";
    if (allowed_ && std::find(allowed_->begin(), allowed_->end(), address) == allowed_->end()) {
        return "it is not one of the addresses in the settings";
    }
    return std::nullopt;
}

#ifdef __EMSCRIPTEN__
// In a page the browser opens the address in a new tab; it goes over as a string, never as code.
// The headless commands under node have no browser: nothing opens there.
EM_JS(void, open_in_browser, (const char* address), {
    if (typeof window !== "undefined") window.open(UTF8ToString(address), "_blank", "noopener");
});

void System::start_system_opener(std::string_view address) {
    open_in_browser(std::string(address).c_str());
}
#else
void System::start_system_opener(std::string_view address) {
    reap_finished();

    // posix_spawnp wants writable strings; the address goes over as a single argument, and no
    // shell ever sees it.
    std::string program = "xdg-open";
    std::string argument(address);
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error != 0) {
        log_.error("cannot start xdg-open for " + for_log(address) + ": " + std::generic_category().message(error));
        return;
    }
    running_.push_back(child);
}
#endif

void System::reap_finished() {
    std::erase_if(running_, [](pid_t child) {
        pid_t result = 0;
        do {
            int status = 0;
            result = waitpid(child, &status, WNOHANG);
        } while (result == -1 && errno == EINTR);
        // 0: still running. -1 (ECHILD): already collected elsewhere, nothing left to wait for.
        return result != 0;
    });
}

}  // namespace rb
