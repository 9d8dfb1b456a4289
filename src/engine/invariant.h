#pragma once
// Internal invariants: what the engine's own code guarantees (an index in range, a component in
// the phase a step expects). RB_INVARIANT checks one in debug and sanitizer builds and stops
// with the broken rule, its file and line; optimised builds (NDEBUG) compile it away.
//
// Bad outside input (scene files, scripts, stored values, a hook asking for the impossible) is
// never an invariant: it gets a guarded return and one diagnostic line, in every build.

#ifdef NDEBUG
#define RB_INVARIANT(condition, rule) static_cast<void>(0)
#else
#define RB_INVARIANT(condition, rule) \
    ((condition) ? static_cast<void>(0) : ::rb::invariant_broken(rule, __FILE__, __LINE__))
#endif

namespace rb {

// Writes "invariant broken: RULE (FILE:LINE)" to standard error and aborts.
[[noreturn]] void invariant_broken(const char* rule, const char* file, int line);

}  // namespace rb
