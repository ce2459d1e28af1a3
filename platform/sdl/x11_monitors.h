// The unprotected saver's monitors on an X display: one saver each (the
// screen owner on the first, followers on the others, monitor_group.h),
// whatever SDL counts as displays (it knows RandR outputs, not the monitors
// `xrandr --setmonitor` makes, nor Xinerama heads), and black over the
// parts of the screen that no monitor shows.
#pragma once

#include <SDL.h>

#include <vector>

namespace w16::sdl {

// The monitors of the default screen of $DISPLAY (platform/x11), the
// primary first; empty without an X display.
std::vector<SDL_Rect> x11_monitors();

// The SDL display whose bounds hold the point (its refresh rate is the
// monitor's); 0 when none does.
int sdl_display_at(int x, int y);

// Before SDL_CreateWindow: the saver's windows on X are placed on their
// monitor by the program, never by a window manager (which would make them
// full screen on the monitor it counts, or put its panels over them).
void place_windows_by_program(bool on);

// Black windows over the parts of the screen outside the monitors `shown`
// (every monitor for a group, the saver's own for a saver on its own), on
// the X connection of `owner` (the screen owner's window); none elsewhere.
class BlackCovers {
  public:
    BlackCovers(SDL_Window* owner, const std::vector<SDL_Rect>& shown);
    ~BlackCovers();
    BlackCovers(const BlackCovers&) = delete;
    BlackCovers& operator=(const BlackCovers&) = delete;
    // Off the screen at once (the saver's end).
    void hide();

  private:
    void* display_ = nullptr;  // Display*
    std::vector<unsigned long> windows_;
};

}  // namespace w16::sdl
