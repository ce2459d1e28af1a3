// The diagnostic sink and the life of the trace file. Each trace line opens,
// appends to and closes the file, so nothing written is lost when the
// program dies right after.
#include "foundation/trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/win16.h"

bool trace_on = false;
bool saver_window_exists = false;

namespace {

constexpr size_t line_limit = 1024;

// A value that names a folder other than the root.
bool names_a_folder(const char* value) {
    if (!value) return false;
    for (const char* p = value; *p; ++p)
        if (*p != '/' && *p != '\\') return true;
    return false;
}

// A folder the trace file can be written into: TEMP naming a file, a
// missing folder or one we may not write to is passed over, as if unset.
bool writable_folder(const char* value) {
    const std::string path = w16::host_path(value);
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// TEMP when it is a folder we may write to; otherwise TMPDIR; otherwise the
// user's state folder, made (when missing) only for `writing`. Never the
// filesystem root: empty when there is no folder.
std::string temp_folder(bool writing) {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = w16::get_env(name);
        if (names_a_folder(value) && writable_folder(value)) return value;
    }
    return writing ? w16::state_folder() : w16::state_folder_path();
}

void append_to_trace_file(const char* text, size_t length) {
    const std::string folder = temp_folder(true);
    if (folder.empty()) return;
    const std::string path = folder + "\\trace.txt";
    w16::HFILE file = w16::_lopen(path.c_str(), w16::OF_WRITE);
    if (file == w16::HFILE_ERROR) {
        file = w16::_lcreat(path.c_str(), 0);
        if (file == w16::HFILE_ERROR) return;
    } else {
        w16::_llseek(file, 0, w16::FILE_END);
    }
    w16::_lwrite(file, text, static_cast<w16::UINT>(length));
    w16::_lwrite(file, "\r\n", 2);
    w16::_lclose(file);
}

}  // namespace

std::string trace_file_path() {
    const std::string folder = temp_folder(false);
    return folder.empty() ? "" : folder + "\\trace.txt";
}

std::string moved_trace_path(uint64_t i) {
    const std::string folder = temp_folder(false);
    return folder.empty() ? "" : folder + "\\tr" + std::to_string(i) + ".txt";
}

void move_trace_aside() {
    std::string path = trace_file_path();
    if (!w16::file_exists(path.c_str())) return;
    uint64_t i = 0;
    while (w16::file_exists(moved_trace_path(i).c_str())) ++i;
    w16::rename_file(path.c_str(), moved_trace_path(i).c_str());
}

void delete_trace_file() {
    w16::remove_file(trace_file_path().c_str());
}

void report(const char* kind, const char* format, ...) {
    char text[line_limit + 1];
    va_list args;
    va_start(args, format);
    int length = w16::wvsprintf(text, format, args);
    va_end(args);
    if (kind && std::strcmp(kind, "trace") == 0) {
        append_to_trace_file(text, static_cast<size_t>(length));
        return;
    }
    w16::MessageBeep(0);
    w16::MessageBox(0, text, kind, w16::MB_ICONINFORMATION);
}

void trace_write_line(const std::string& line) {
    append_to_trace_file(line.data(), line.size() < line_limit ? line.size() : line_limit);
}
