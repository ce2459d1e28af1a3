// zephlume-render's progress line on standard error, only when that is a
// terminal: "picture k of K, rows r of H, m:ss elapsed", rewritten in
// place a few times a second and ended with a line break. Elsewhere (a
// pipe, a file, a log) nothing at all.
#pragma once

#include <chrono>

class Progress {
  public:
    Progress(int pictures, bool shown);
    // Where the renderer is: picture `picture` (from 1) has `rows` of
    // `height` rows done. Written at most every tenth of a second unless
    // `now` says it must be (a new picture).
    void at(int picture, int rows, int height, bool now = false);
    // Takes the line away (before other output on the terminal).
    void clear();
    // Ends the line (if one was written).
    void finish();
    bool shown() const { return shown_; }

  private:
    using Clock = std::chrono::steady_clock;
    int pictures_;
    bool shown_;
    bool written_ = false;
    Clock::time_point start_;
    Clock::time_point last_;
};
