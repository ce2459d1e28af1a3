// The program entry and the choice of run mode. The entry point makes the
// small-object pool, stores its arguments in `app`, runs exactly one mode
// and releases the pool; its result is the exit code.
//
// Modes, the first that applies: another saver window exists (or a previous
// instance was handed over) -> end at once; "/p" -> end at once; "/a" ->
// the password-change dialog; "/s", "-s", "/S" or "-S" -> the saver full
// screen; anything else -> the options dialog.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win16.h"

class App;
class SaveWin;

w16::INT program_entry(w16::HINSTANCE instance, w16::HINSTANCE prev_instance,
                       const char* command_line, w16::INT show_command);
void mode_dispatch(App& application);
// What a host's main does once it has started the display: the resources,
// message boxes as dialogs, the program entry on `command_line`, then the
// display stopped while it still runs. The exit code.
int run_on_display(const char* command_line);
// Saver mode on a constructed saver window: the topmost state, the message
// loop until the quit message, then the window is deleted.
void run_saver_window(App& application, SaveWin* window);

// Which mode the dispatch would run for a command line (no other saver
// running, no previous instance).
enum class RunMode { preview, password, saver, options };
RunMode mode_of(const char* command_line);

// Which monitor this copy draws on when one saver draws on each (0: the
// screen owner's, or the only one). The start seed mixes it in, so that
// copies started in the same second draw different pictures; the trace
// shows the seed each one used.
extern int saver_monitor;
int32_t seed_for_monitor(int32_t seed, int monitor);

// The host's window this copy draws into (xscreensaver and xsecurelock run
// one copy per monitor, each in a window of its own), unless that window
// lies at the top left of the X screen: 0 there, and for a saver that owns
// its screen. The start seed mixes it in after -r, so that copies started
// together draw pictures of their own, with -r too, and the first
// monitor's copy draws the seed's own pictures.
extern uint64_t saver_copy;

// The one place the saver's start seed is decided, from the seed the
// generator holds (the calendar clock's): "-r" on `command_line` replaces
// it, then the monitor and the copy (as above) are mixed in, in that order.
// Empty when none of them applies (the generator is then left as it is).
std::optional<int32_t> saver_start_seed(int32_t seed, const char* command_line, int monitor,
                                        uint64_t copy);
