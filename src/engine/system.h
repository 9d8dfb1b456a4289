#pragma once
// What the game asks of the operating system: opening a web address in the user's browser or
// store app, and quitting. The headless runner swaps the opener for a recorder so that a run
// opens nothing and its transcript shows what would have been opened.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace rb {

class Log;

class System {
public:
    using Opener = std::function<void(std::string_view address)>;

    // log must outlive the System; refusals and failures to start the opener go there.
    explicit System(const Log& log);
    // Reaps openers that have finished; one still running is left to finish on its own.
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Hands the address, unchanged, to the opener and returns true when it is an http://,
    // https:// or market:// address made of printable ASCII without spaces and, once allow() was
    // called, one of the allowed addresses. Anything else is refused with one error line and
    // returns false. The system opener runs `xdg-open ADDRESS` without a shell and without
    // waiting for it.
    bool open_url(std::string_view address);
    // Replaces the opener; an empty one restores the system opener.
    void set_opener(Opener opener);
    // From now on only these exact addresses are opened (the settings' values at start-up).
    void allow(std::vector<std::string> addresses);

    // Asks the frame loop to stop at the end of the current frame.
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }
    void clear_quit() { quit_requested_ = false; }

private:
    // Why the address may not be opened, or nothing when it may.
    std::optional<std::string> refusal(std::string_view address) const;
    void start_system_opener(std::string_view address);
    // Collects the exit status of openers that have finished, so none stays a zombie.
    void reap_finished();

    const Log& log_;
    Opener opener_;  // empty: the system opener
    std::optional<std::vector<std::string>> allowed_;
    std::vector<pid_t> running_;  // started system openers not yet reaped
    bool quit_requested_ = false;
};

}  // namespace rb
