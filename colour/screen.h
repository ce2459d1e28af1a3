// The display the pictures are drawn on, as the colour code sees it (the
// engine is handed what it needs in its context, engine/context.h).
//
// The application (the shell's App) fills these in at start-up and tests
// set them directly:
//   screen            width and height of the screen, and the one Palette
//                     once the saver window has made it (owned: the shell
//                     deletes it at exit).
#pragma once

#include <cstdint>

class Palette;

struct Screen {
    Palette* palette = nullptr;
    int16_t width = 0;
    int16_t height = 0;
};

extern Screen screen;
