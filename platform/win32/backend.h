// The Win32 display backend: the emulated screen on Windows, for the
// screen-saver protocol as Windows starts a .scr:
//
//   saver    "/s": a topmost pop-up over the whole virtual desktop (every
//            monitor), or, with a saver on every monitor (lead_monitors,
//            follow_monitor), over one monitor; the emulated screen is that
//            large unless ZEPHLUME_RESOLUTION asks for a smaller one, which
//            is stretched over it. The pointer is looked at on the whole
//            desktop at the frame rate, so that a move from one monitor to
//            the next is a move on each saver's screen (along its edge),
//            never a jump.
//   preview  "/p HWND": a child window filling HWND (the Display control
//            panel's little monitor), at its size; the program ends when
//            that window goes.
//   dialogs  "/c", "/c:HWND", "/a HWND": no screen window; dialogs and
//            message boxes in windows of their own, owned by HWND when it
//            is given, drawn at the monitor's whole-number dialog scale
//            (from its size, or from its DPI where that asks for more).
//
// Virtual-key codes of the Win32 messages pass straight through; beeps are
// MessageBeep. The Win32 calls themselves are in host.cpp (see host.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace w16 {

enum class Win32Mode { saver, preview, dialogs };

// Starts the display on a new Win32 backend. `window`: the preview's parent,
// or the dialogs' owner (0: none). `asked`: the emulated screen's kind, and
// its size where not 0 x 0. False, with one line on standard error, when the
// window cannot be made.
bool start_win32_display(Win32Mode mode, uint64_t window, const DisplayConfig& asked);

// Before start_win32_display, for a saver that owns the screen: it draws
// on the primary monitor and starts one follower per other monitor, running
// the program with `arguments` (its own) and "--monitor K"
// (win32host::start_followers); with one monitor nothing changes. A
// follower's wake ends the group; with a `password`, the follower passes
// its wake on to the owner instead, which asks for the password on the
// first monitor, and a follower that ends is started again.
// follow_monitor: this program is the follower for monitor K.
void lead_monitors(const std::vector<std::string>& arguments, bool password);
void follow_monitor(int monitor);

}  // namespace w16
