// The signals that end a saver from outside: SIGTERM (xscreensaver, the
// session), SIGINT (Ctrl+C) and SIGHUP (the terminal or session gone). Each
// only raises a flag; the backend turns it into the quit message at its next
// look at the input, so the program ends the normal way (exit code 0, the
// trace file handled) whether it is drawing, in a dialog or still starting
// up. SIGQUIT keeps its default (a core dump, for debugging).
#pragma once

namespace w16::sdl {

// Installs the handlers, and tells SDL to leave these signals alone.
void install_end_signals();
// True once one of the signals arrived.
bool end_signalled();

}  // namespace w16::sdl
