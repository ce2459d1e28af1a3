// What the SDL backend does when the X server fails it: a lost connection
// (the server gone, or our client killed with xkill / xdotool windowkill),
// the saver's window destroyed under it (xdotool windowclose, xscreensaver
// tearing its window down) and X errors in general.
//
// Xlib's own handlers print the raw error and call exit() on whatever thread
// met the error; exit() then runs static destructors that call back into the
// dead connection, or join the thread they run on. Here an X error is only
// noted (a request on a window that is gone simply had no effect), and a lost
// connection ends the process at once with one line on standard error and
// exit code 1, running no destructors: nothing that could touch the display
// runs after it, the single-saver lock goes with the process, and the files
// the program writes are whole at every moment (the trace by single writes,
// settings by rename).
#pragma once

#include <SDL.h>

namespace w16::sdl {

// Installs the X error and I/O-error handlers. Call before SDL_Init: SDL
// then passes the errors it does not handle itself on to them, and puts them
// back when it closes the display (errors of its last requests arrive then).
// The thread that calls it is the program's own.
void install_x_fault_handlers();

// From now on a destroyed `window`, or an X error naming it, counts as the
// window's end (see window_lost). One window is watched at a time.
void watch_window(SDL_Window* window);
// True once the watched window was destroyed.
bool window_lost();

// True when an X error since install_x_fault_handlers said that the window
// with this id does not exist.
bool x_window_missing(unsigned long id);

// On the program's own thread: when another thread found the connection
// lost, ends the program as a lost connection does. Cheap when nothing
// happened (one atomic load).
void end_if_connection_lost();

}  // namespace w16::sdl
