#pragma once
// The game's icon, drawn in code so every size is sharp: a red car driving away down a road
// towards a low sun, on a rounded square. tools/make_icons writes the installed PNG files from
// it; the window shows it in the task bar.

#include <cstdint>
#include <vector>

namespace rb {

class AppIcon {
public:
    // RGBA, 8 bits a channel, rows top to bottom, not premultiplied. [size: 1 to 1024 px]
    static std::vector<std::uint8_t> draw(int size);
};

}  // namespace rb
