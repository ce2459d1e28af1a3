// The Win32 display backend: the emulated screen on Windows, for the
// screen-saver protocol as Windows starts a .scr:
//
//   saver    "/s": a topmost pop-up over the whole virtual desktop (every
//            monitor); the emulated screen is that large unless
//            ZEPHLUME_RESOLUTION asks for a smaller one, which is stretched
//            over it.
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

#include "platform/display.h"

namespace w16 {

enum class Win32Mode { saver, preview, dialogs };

// Starts the display on a new Win32 backend. `window`: the preview's parent,
// or the dialogs' owner (0: none). `asked`: the emulated screen's kind, and
// its size where not 0 x 0. False, with one line on standard error, when the
// window cannot be made.
bool start_win32_display(Win32Mode mode, uint64_t window, const DisplayConfig& asked);

}  // namespace w16
