/*
 * Backs the debug-build invariant check: reports the broken rule, then ends the process.
 */
#include "engine/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace rb {

void invariant_broken(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", rule, file, line);
    std::abort();
}

}  // namespace rb
