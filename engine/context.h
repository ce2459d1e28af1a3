// What the engine reads of the program around it, as one value: the
// generator every saver is seeded from, the palette, the screen's size and
// the facts of the host that runs it. The shell builds it once (the saver
// window holds it) and hands it to every saver it makes, which keeps a
// reference to it; a test builds its own. The queue that no_msg() looks at
// is the saver window's seam (engine/saver_host.h), not part of it.
#pragma once

#include <cstdint>

class Palette;
class Random;
class Saver;

enum class PictureEvent { complete, abandoned };

struct EngineContext {
    // The application's generator: each new saver's seed, and one draw per
    // try of the search (the kind).
    Random* rand = nullptr;
    // The one palette every picture is drawn in.
    Palette* palette = nullptr;
    // The screen the pictures fill, in pixels.
    int16_t width = 0;
    int16_t height = 0;
    // The program's developer mode ("QZ" set and no "-x"): a picture of
    // kind 9 beeps when its search is done.
    bool dev_mode = false;
    // New savers may cycle their colours (the window's "n" toggles it).
    bool cycling_allowed = true;
    // Threads computing pixels, the drawing thread included.
    int threads = 1;
    // When set, told once per picture when its last row is done (before
    // the hold phase) or when its search gave up; the headless renderer
    // captures the screen there.
    void (*picture_hook)(Saver& saver, PictureEvent event) = nullptr;
};
