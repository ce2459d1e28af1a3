// The backend's link to the display server beyond what SDL gives: which
// server it is (X11 or Wayland), the socket a wait sleeps on, what a lost
// connection does, and what only one of them has. The X11 link brings the X
// error handlers, the grab and the sent-event filter, MIT-SHM and the
// windows of a host; the Wayland link has none of those, and presents on
// the program's thread, where the window's drawing context lives.
#pragma once

#include <SDL.h>

namespace w16::sdl {

class DisplayLink {
  public:
    virtual ~DisplayLink() = default;
    // Learns the connection from a window of the display (the first one).
    virtual void watch(SDL_Window* window) = 0;
    // The socket the server's events arrive on; -1 while unknown.
    virtual int socket() const = 0;
    // On the program's thread, after SDL read the connection: a lost
    // connection ends the program with one line on standard error and exit
    // code 1, before SDL's own "quit" for it is taken for the user's.
    virtual void end_if_lost() = 0;
    // Frames may be shown from threads of the backend's own (X11); false:
    // only from the program's thread.
    virtual bool presents_from_any_thread() const = 0;
    // The server tells where the pointer is before it moves (X11); on
    // Wayland a window learns it only when the pointer comes over it.
    virtual bool knows_pointer_at_start() const = 0;
    // The server has the X-only parts: grabs and sent events, MIT-SHM,
    // windows of a host, destroy notices of the saver's window.
    virtual bool is_x11() const = 0;
    // Takes the window off the screen at once. SDL, hiding a full-screen
    // window, first asks a window manager to take it out of full screen and
    // waits up to a tenth of a second for the answer (all of it where there
    // is none); the screen is let go of before that. False where the link
    // cannot (SDL then hides the window).
    virtual bool hide_at_once(SDL_Window* window) = 0;
    // Asks the server to move the window, without waiting and without
    // SDL's noting the place before the server has it: the window's
    // SDL_WINDOWEVENT_MOVED then comes in the queue between the pointer
    // events made before the move and those made after it, so that a drag
    // can tell which place each event's window-relative point is from.
    // False where the link cannot (SDL then moves the window).
    virtual bool move_at_once(SDL_Window* window, int x, int y) = 0;
};

// Before SDL_Init with that driver: the X11 link installs the X error
// handlers (x_faults.h).
DisplayLink* x11_link();
DisplayLink* wayland_link();

}  // namespace w16::sdl
