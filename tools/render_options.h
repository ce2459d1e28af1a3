// zephlume-render's command line, parsed with CLI11 (which also writes its
// --help). Every value is checked before anything is drawn or written.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "shell/replay.h"

struct RenderOptions {
    std::optional<int32_t> seed;   // as "-r": the unsigned form taken modulo 2^32
    std::optional<int32_t> after;  // as "-t": a value the generator gives, 0 to 999,999,999
    int pictures = 1;
    int first_picture = 1;            // --picture: the first written; those before it drawn unseen
    std::vector<PictureCut> cuts;     // --cuts: pictures of the run ended early
    std::vector<int32_t> no_cycling;  // --no-cycling: pictures begun with new cycling off
    w16::DisplayConfig display;       // 640 x 480 vga256 unless told
    std::string out;                  // empty: a new folder named after the seed
    bool raw = false;
    std::optional<int> cycle_seconds;  // --cycle: also an animated GIF of the hold phase
    std::optional<int> threads;        // --threads: threads computing pixels, as ZEPHLUME_THREADS
};

// Parses argv into `options`. Returns -1 to go on rendering, or the exit
// code to end with at once: 0 after --help or --version (printed on
// standard output), 2 after a refused command line (the reason and a hint
// on standard error; `out` and `err` stand for those when given).
int parse_render_options(int argc, char** argv, RenderOptions* options, std::ostream* out = nullptr,
                         std::ostream* err = nullptr);
