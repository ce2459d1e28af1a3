// The web backend: the emulated screen shown on a page's canvas.
//
// The program runs on the page's one thread, built with Asyncify: where the
// backend would hand a frame to a display or wait for input, it gives the
// browser its turn instead (the program's stack is kept meanwhile), so the
// canvas is painted and key presses are queued while the saver draws. A
// frame goes to the page as the screen's bytes and its hardware palette; the
// page turns them into canvas pixels (web/player.js), at most once per
// display frame. Keys come back from the page's queue. There is no cursor,
// no sound and no desktop to grab. While the page's tab is hidden it gives
// the program no turn, and the time it was hidden does not count on the
// program's clock.
#pragma once

#include "platform/display.h"

namespace w16::web {

class WebBackend : public DisplayBackend {
  public:
    void present(const FrameView& frame) override;
    void present_now(const FrameView& frame) override;
    void pump_input() override;
    void wait_input(int ms) override;
    void show_cursor(bool visible) override { (void)visible; }
    void beep() override {}
    // The page's display frame: 60 a second.
    int refresh_us() const override { return 16667; }

  private:
    // Gives the browser its turn (paint, input) and notes when.
    void turn();
    // After a turn or a wait: the clock leaves out the time the page was
    // hidden.
    void resume();
    double last_turn_ms_ = 0;  // the browser's last turn (emscripten_get_now)
};

}  // namespace w16::web
