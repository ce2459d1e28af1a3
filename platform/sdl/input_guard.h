// The saver's hold on the X display's input while a password is set and it
// owns the screen (not inside xscreensaver's window): an active grab of the
// keyboard and the pointer, so that a window mapped over the saver receives
// no key, and a filter that drops the input events another client sends
// with XSendEvent, so that no program can type the password.
//
// Another client may hold a grab when the saver starts (a menu that is
// open): the grab is tried again every 100 ms for the whole run, said once
// on standard error. (This is the saver holding the screen itself, when no
// guardian can: see platform/guardian.) SDL lets the grab go when
// the focus moves between the program's windows; the backend calls
// after_pump after each event pump, which takes it again.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace w16::sdl {

class InputGuard {
  public:
    // Does nothing unless `screen` is a window on an X display.
    explicit InputGuard(SDL_Window* screen);
    ~InputGuard();
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

    void set_wanted(bool on);
    // After an event pump: `focus_moved` when a window event of the program
    // may have made SDL let the grab go.
    void after_pump(bool focus_moved);
    // How long a wait may sleep before the next try at a grab another
    // client holds is due; -1 while no try is due (held or unwanted).
    int ms_until_retry() const;

  private:
    static int SDLCALL filter(void* self, SDL_Event* event);
    bool try_grab();
    void release();

    void* display_ = nullptr;   // Display*
    unsigned long window_ = 0;  // Window
    bool wanted_ = false;
    bool keyboard_ = false;  // held now
    bool pointer_ = false;
    bool said_ = false;  // the line about a grab held elsewhere
    uint64_t last_try_ms_ = 0;
    bool dropping_ = false;  // the X event being turned into SDL events was sent
};

}  // namespace w16::sdl
