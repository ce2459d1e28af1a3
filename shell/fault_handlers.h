// What a fault in the drawing does (a bad memory access, a processor's
// floating-point trap): the process ends at once, after appending "Error
// caught by signal" to the trace file when tracing is on, and ends with
// fault_exit_code. The handler runs
// where little is safe, so everything it needs is prepared when it is
// installed. One form per host: signal handlers (fault_handlers_posix.cpp),
// structured exception handling (fault_handlers_win32.cpp).
#pragma once

#include <string>

// The exit code of a saver ended by a fault (a bad memory access or
// arithmetic, memory that could not be had): never 0, which says the
// saver ended as asked.
inline constexpr int fault_exit_code = 3;

namespace fault_handlers {

// Installs the handlers for the saver window's life; `trace_path` is the
// host path of the trace file.
void install(const std::string& trace_path);
// Puts back what was there before install (nothing when none is installed).
void remove();

}  // namespace fault_handlers
