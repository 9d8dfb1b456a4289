// Writes preferences in a loop until it is killed; prefs_kill_test kills it at random moments.
// Usage: prefs_writer <store path>
// Value n goes to key "k<n mod 7>", n counting up from the largest value already stored, so
// values keep growing across runs on the same store. After every write that returned true it
// prints "<key> <value>" as one flushed line: that write is acknowledged as committed.
// Exit status: 2 bad usage, 3 the store file could not be used, 4 a write failed.

#include "engine/log.h"
#include "engine/prefs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_writer <store path>\n");
        return 2;
    }
    const rb::Log log;
    rb::Prefs prefs(log, argv[1]);
    if (!prefs.persistent()) {
        return 3;
    }
    std::array<std::string, 7> keys;
    int32_t counter = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = "k" + std::to_string(i);
        counter = std::max(counter, prefs.get_int(keys[i]));
    }
    while (counter < std::numeric_limits<int32_t>::max()) {
        ++counter;
        const std::string& key = keys[static_cast<std::size_t>(counter) % keys.size()];
        if (!prefs.set_int(key, counter)) {
            return 4;
        }
        std::printf("%s %d\n", key.c_str(), static_cast<int>(counter));
        std::fflush(stdout);
    }
    return 0;
}
