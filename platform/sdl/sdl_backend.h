// The SDL2 display backend: the emulated screen on the user's real screen.
//
// Saver mode shows the emulated screen in a borderless window covering the
// monitor the pointer is on (black at start; with a saver on every monitor,
// see monitor_group.h, the owner's is the first), or, when XSCREENSAVER_WINDOW
// names an X window, inside that window (xscreensaver then owns the input).
// By default the emulated screen is as large as the real one; a smaller one
// asked for through ZEPHLUME_RESOLUTION is scaled up by a whole number,
// centred, black around it. Dialog mode (the options and password dialogs
// run on their own) shows no screen window at all: dialogs and message boxes
// without an owner appear in windows of their own.
//
// Host keys, text and mouse become platform input (input_key and friends)
// in emulated-screen coordinates; SIGTERM, SIGINT and SIGHUP, and the saver's
// window destroyed under it, end the program the normal way, through the quit
// message (end_signals.h, x_faults.h). A lost X or Wayland connection ends
// it at once with exit code 1. In a Wayland session (WAYLAND_DISPLAY) the
// window is a native Wayland one; what differs there is behind
// display_link.h.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace w16 {

enum class SdlMode {
    saver,    // the emulated screen full screen (or in XSCREENSAVER_WINDOW)
    dialogs,  // no screen window; dialogs in windows of their own
};

struct SdlStart {
    std::unique_ptr<DisplayBackend> backend;  // null when there is no display to show on
    DisplayConfig config;                     // the emulated screen to start the display with
    POINT cursor{0, 0};                       // where the pointer is, on the emulated screen
    bool cursor_known = true;                 // false: not known before it moves (Wayland)
    std::string error;                        // without a backend: why, one line
};

// Opens the real display. `asked` is the emulated screen wanted: its kind,
// and its size, where 0 x 0 means the size of the real screen (or of the
// xscreensaver window). A size larger than the real screen cannot be scaled
// down in whole pixels and gives way to the real screen's size.
SdlStart make_sdl_backend(SdlMode mode, const DisplayConfig& asked);

// make_sdl_backend, then start_display with it and the pointer's position.
// Without a display: the reason on standard error, and false (the program
// then ends with exit code 1 before it has written anything).
bool start_sdl_display(SdlMode mode, const DisplayConfig& asked);

}  // namespace w16
