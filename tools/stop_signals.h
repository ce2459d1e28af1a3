// How the renderer hears that it should stop: SIGINT and SIGTERM on a POSIX
// host (stop_signals_posix.cpp), Ctrl+C, Ctrl+Break and the console's close
// on Windows (stop_signals_win32.cpp, reported as SIGINT and SIGTERM). The
// first only asks to stop; a second ends the program at once.
#pragma once

#include <csignal>

// The number of the signal that asked to stop, 0 while none has.
extern volatile std::sig_atomic_t stop_signal;
void catch_stop_signals();
