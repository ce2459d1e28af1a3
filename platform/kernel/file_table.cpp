// The table of the trace-file handles (see file_table.h).
#include "platform/kernel/file_table.h"

#include <vector>

namespace w16::file_table {
namespace {

// A free slot holds -1.
std::vector<int> open_files;

}  // namespace

HFILE add(int fd) {
    for (size_t i = 0; i < open_files.size(); ++i) {
        if (open_files[i] < 0) {
            open_files[i] = fd;
            return static_cast<HFILE>(i + 1);
        }
    }
    // The largest handle given is 0x7FFE, which still fits a positive signed 16-bit number.
    if (open_files.size() >= 0x7FFE) return HFILE_ERROR;
    open_files.push_back(fd);
    return static_cast<HFILE>(open_files.size());
}

int descriptor(HFILE file) {
    if (file < 1 || static_cast<size_t>(file) > open_files.size()) return -1;
    return open_files[file - 1];
}

int remove(HFILE file) {
    const int fd = descriptor(file);
    // Only the slot is freed here; closing the descriptor is left to the caller. A second remove
    // of the same handle gets -1 unless add has refilled the slot.
    if (fd >= 0) open_files[file - 1] = -1;
    return fd;
}

}  // namespace w16::file_table
