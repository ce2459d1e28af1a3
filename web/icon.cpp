// zephlume-icon: the program's own icon (resources/) as a PNG file, in the
// sixteen colours it is drawn in, each of its pixels a square of SCALE
// pixels: the site's favicon and preview picture.
//
//   zephlume-icon FILE [SCALE]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/state.h"
#include "resources/resources.h"
#include "tools/capture.h"

int main(int argc, char** argv) {
    const int scale = argc == 3 ? std::atoi(argv[2]) : 1;
    if (argc < 2 || argc > 3 || scale < 1 || scale > 16) {
        std::fprintf(stderr, "usage: zephlume-icon FILE [SCALE]\n");
        return 2;
    }
    Capture icon;
    icon.kind = w16::DisplayKind::vga16;
    icon.width = icon.height = res::kIconSize * scale;
    icon.palette.assign(std::begin(w16::kVga16Colours), std::end(w16::kVga16Colours));
    icon.slots.resize(static_cast<size_t>(icon.width) * icon.height);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            icon.slots[static_cast<size_t>(y) * icon.width + x] =
                res::kAppIconPixels[(y / scale) * res::kIconSize + x / scale];
    if (!write_png(argv[1], icon)) {
        std::fprintf(stderr, "zephlume-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
