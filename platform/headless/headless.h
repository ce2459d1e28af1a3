// The headless backend: the emulated screen lives only in memory. Nothing is
// presented unless a refresh period is given (tests of the frame clock),
// input comes only through input_key and friends, beeps and cursor changes
// are counted.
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
    void topmost_changed(HWND hwnd, bool topmost) override {
        topmost_hwnd_ = hwnd;
        topmost_ = topmost;
    }
    void present_surface(const SurfaceView& surface) override {
        ++surface_presents_;
        last_surface_ = surface;
    }
    void close_surface(uint32_t id) override { closed_surface_ = id; }
    void grab_input(bool on) override { grabbed_ = on; }

    int presents() const { return presents_; }
    const FrameView& last_frame() const { return last_; }
    bool cursor_visible() const { return cursor_visible_; }
    int beep_count() const { return beeps_; }
    // The last window that entered or left the topmost band, and which.
    HWND topmost_window() const { return topmost_hwnd_; }
    bool topmost() const { return topmost_; }
    int surface_presents() const { return surface_presents_; }
    const SurfaceView& last_surface() const { return last_surface_; }
    uint32_t closed_surface() const { return closed_surface_; }
    bool input_grabbed() const { return grabbed_; }

  private:
    int refresh_;
    int presents_ = 0;
    int beeps_ = 0;
    bool cursor_visible_ = true;
    FrameView last_{};
    HWND topmost_hwnd_ = 0;
    bool topmost_ = false;
    int surface_presents_ = 0;
    SurfaceView last_surface_{};
    uint32_t closed_surface_ = 0;
    bool grabbed_ = false;
};

}  // namespace w16
