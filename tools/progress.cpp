/*
 * Rewrites one status line on standard error in place. written_ tells whether that line is
 * showing, so finish, which keeps it, and clear, which wipes it, do nothing without one.
 */
#include "tools/progress.h"

#include <cstdio>

Progress::Progress(int pictures, bool shown)
    : pictures_(pictures), shown_(shown), start_(Clock::now()), last_(start_) {}

void Progress::at(int picture, int rows, int height, bool now) {
    if (!shown_) return;
    const Clock::time_point t = Clock::now();
    // A skipped call leaves last_ alone, so frequent calls still get a write every 100 ms or so.
    if (!now && written_ && t - last_ < std::chrono::milliseconds(100)) return;
    last_ = t;
    const long seconds =
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(t - start_).count());
    std::fprintf(stderr, "\rpicture %d of %d, rows %d of %d, %ld:%02ld elapsed\033[K", picture,
                 pictures_, rows, height, seconds / 60, seconds % 60);
    std::fflush(stderr);
    written_ = true;
}

void Progress::finish() {
    if (!shown_ || !written_) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    written_ = false;
}

void Progress::clear() {
    if (!shown_ || !written_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    written_ = false;
}
