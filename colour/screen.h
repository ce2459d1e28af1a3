// The display the pictures are drawn on, as the colour and engine code see
// it, and the few application values they read.
//
// The application (the shell's App) fills these in at start-up and tests
// set them directly:
//   screen            width and height of the screen, and the one Palette
//                     once the saver window has made it (owned: the shell
//                     deletes it at exit);
//   true_colour       the display has more than 8 bits per pixel (set by the
//                     Palette constructor);
//   app_rand          the application's generator (app.rand); the palette's
//                     random choices and every new saver's seed come from it;
//   app_command_line  the command line as the program was started (may be
//                     null: reads as empty).
#pragma once

#include <cstdint>

class Palette;
class Random;

struct Screen {
    Palette* palette = nullptr;
    int16_t width = 0;
    int16_t height = 0;
};

extern Screen screen;
extern bool true_colour;
extern Random* app_rand;
extern const char* app_command_line;

// True when `text` occurs anywhere in app_command_line (case-sensitive
// substring search, as every switch of the program is found).
bool command_line_contains(const char* text);
