#pragma once
// Timed sequences: a component's coroutine that waits for game time or for the next frame.
//
//   Sequence Dropper::drop_loop() {
//       for (;;) { co_await wait(2.0f); drop(); }
//   }
//   ... start_sequence(drop_loop());
//
// The component owns its sequences: removing it destroys their frames, so a removed object is
// never resumed. A wait adds to the time the previous wait was due, so frame hitches do not
// make a sequence drift. Never make a capturing lambda a coroutine.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace rb {

class Sequence {
public:
    struct promise_type {
        double due = 0.0;               // [s of game time] when the sequence resumes
        std::uint64_t due_frame = 0;    // for next_frame(): resumes in a later frame than this
        bool waits_for_frame = false;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Sequence() { destroy(); }

    bool done() const { return !handle_ || handle_.done(); }
    // Starts the body at game time `now`: it runs up to its first wait.
    void begin(double now, std::uint64_t frame) {
        handle_.promise().due = now;
        handle_.promise().due_frame = frame;
        handle_.resume();
    }
    // Whether the wait it is in has come at game time `now` in frame `frame`.
    bool is_due(double now, std::uint64_t frame) const {
        if (done()) return false;
        const promise_type& p = handle_.promise();
        return p.waits_for_frame ? frame > p.due_frame : !(now < p.due);
    }
    // When the wait it is in was due: its game time, or `now` for a wait for the next frame.
    double due(double now) const { return handle_.promise().waits_for_frame ? now : handle_.promise().due; }
    // Resumes when the wait it is in has come; true when it ran.
    bool resume_if_due(double now, std::uint64_t frame) {
        if (!is_due(now, frame)) return false;
        promise_type& p = handle_.promise();
        if (p.waits_for_frame) p.due = now;  // later waits count from this frame
        p.waits_for_frame = false;
        p.due_frame = frame;
        handle_.resume();
        return true;
    }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// co_await wait(seconds): resumes once `seconds` of game time have passed since the last wait was due.
struct WaitSeconds {
    float seconds;  // [s of game time, >= 0]
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().due += seconds; }
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(float seconds) { return {seconds}; }

// co_await next_frame(): resumes in the next frame's sequence step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().waits_for_frame = true; }
    void await_resume() const noexcept {}
};
inline NextFrame next_frame() { return {}; }

}  // namespace rb
