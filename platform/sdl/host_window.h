// The X window a host hands the saver to draw into: the one named on the
// command line (--window-id N, or -root: the root window, or the virtual
// root a desktop or xscreensaver puts over it), else XSCREENSAVER_WINDOW.
// A saver in such a window owns neither the screen nor the input.
#pragma once

#include <cstdint>
#include <string>

namespace w16::sdl {

// The window named on the command line; 0 forgets it.
void set_host_window(uint64_t id);

// The window to draw into: the one set above, else XSCREENSAVER_WINDOW
// (0 when neither). 0 and the reason in `error` when XSCREENSAVER_WINDOW is
// no number or the window does not exist.
uint64_t host_window(std::string* error);

// The window host_window() last found (0: none): the one the saver draws into.
uint64_t found_host_window();

// Whether that window's top left corner (its border's) is the X screen's
// (the root window and the first monitor's window are there); true when
// none was found.
bool host_window_at_screen_origin();

// The root window of the default X screen, or the virtual root over it
// (a child with a __SWM_VROOT property); 0 without an X display.
uint64_t x11_root_window();

}  // namespace w16::sdl
