// The signals that end a saver from outside: SIGTERM (xscreensaver, the
// session), SIGINT (Ctrl+C) and SIGHUP (the terminal or session gone). Each
// only raises a flag; the backend turns it into the quit message at its next
// look at the input, so the program ends the normal way (the trace file
// handled) whether it is drawing, in a dialog or still starting up. Once
// that end is done, the program ends by the signal itself, so its parent
// (xscreensaver, a shell) sees that it was terminated and not that it quit.
// SIGQUIT keeps its default (a core dump, for debugging).
#pragma once

namespace w16::sdl {

// Installs the handlers, and tells SDL to leave these signals alone.
void install_end_signals();
// True once one of the signals arrived.
bool end_signalled();
// After the clean end: when one of the signals arrived, ends the process by
// it (its default action, raised again); else returns.
void end_by_signal_if_signalled();

}  // namespace w16::sdl
