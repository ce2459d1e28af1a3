// What the engine needs of the saver window, without depending on the shell.
//
// The shell's SaveWin fills saver_host in when its window exists (the window
// handle); tests fill it in themselves.
//
// no_msg() is asked once per orbit step of every pixel, so it stays a
// non-removing PeekMessage for the one window, with the nothing-waits test
// inline (a call there would cost the orbit loop all its registers). A test can make a
// message "arrive" at a chosen moment by installing a probe, which is then
// asked instead of the queue.
#pragma once

#include "platform/gdi/poll.h"
#include "platform/win16.h"

struct SaverHost {
    w16::HWND window = 0;       // the saver window; 0 while there is none
    bool (*probe)() = nullptr;  // tests: answers for no_msg() instead of the queue
};

extern SaverHost saver_host;

// True when no message for the saver window is waiting; nothing is removed.
inline bool no_msg() {
    if (saver_host.probe != nullptr) [[unlikely]]
        return saver_host.probe();
    if (w16::nothing_waits()) [[likely]]
        return true;
    w16::MSG msg;
    return !w16::PeekMessage(&msg, saver_host.window, 0, 0, w16::PM_NOREMOVE);
}
