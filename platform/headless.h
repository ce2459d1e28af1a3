// The headless backend: the emulated screen lives only in memory. Nothing is
// presented unless a refresh period is given (tests of the frame clock),
// input comes from the harness, beeps and cursor changes are counted.
#pragma once

#include "platform/display.h"

namespace w16 {

class HeadlessBackend : public DisplayBackend {
  public:
    explicit HeadlessBackend(int refresh_us = 0) : refresh_(refresh_us) {}
    void present(const FrameView& frame) override;
    void pump_input() override {}
    // Rests like the real clock would (a real-clock idle wait); returns at
    // once for a zero wait.
    void wait_input(int ms) override;
    void show_cursor(bool visible) override { cursor_visible_ = visible; }
    void beep() override { ++beeps_; }
    int refresh_us() const override { return refresh_; }

    int presents() const { return presents_; }
    const FrameView& last_frame() const { return last_; }
    bool cursor_visible() const { return cursor_visible_; }
    int beep_count() const { return beeps_; }

  private:
    int refresh_;
    int presents_ = 0;
    int beeps_ = 0;
    bool cursor_visible_ = true;
    FrameView last_{};
};

}  // namespace w16
