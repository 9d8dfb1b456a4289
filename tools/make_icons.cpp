// Writes the game's icon into OUT (normally dist/icons) at the sizes of the hicolor theme:
// roadbound-16.png ... roadbound-512.png, RGBA, drawn by rb::AppIcon (the window's icon too).
//   make_icons OUT

#include <cstdio>
#include <filesystem>
#include <string>

#include <stb_image_write.h>

#include "app/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUT\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string file = std::string(argv[1]) + "/roadbound-" + std::to_string(size) + ".png";
        const auto pixels = rb::AppIcon::draw(size);
        if (!stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
