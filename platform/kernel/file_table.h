// The handles of the trace-file primitives on every host: HFILE h is slot
// h - 1 of one table of the host's file descriptors (file.cpp on POSIX,
// file_win32.cpp on Windows).
#pragma once

#include "platform/win16.h"

namespace w16::file_table {

// A handle for `fd`; HFILE_ERROR when the table is full (the caller then
// closes fd).
HFILE add(int fd);
// The descriptor of an open handle; -1 for any other.
int descriptor(HFILE file);
// Frees the handle; its descriptor, or -1 when it was not open.
int remove(HFILE file);

}  // namespace w16::file_table
