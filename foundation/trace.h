// The program's one diagnostic sink, `report`, and the trace statements on
// top of it. Kind "trace" appends a line to the trace file (see trace_file_path);
// any other kind beeps and shows a message box captioned with the kind.
// Trace statements ("source line N : expression = value") write only while
// `trace_on` is set and the saver window exists.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// Tracing is on (profile key "trace", "-l", keys "T" / "t").
extern bool trace_on;
// The saver window exists; the saver window sets and clears it.
extern bool saver_window_exists;

// printf-style, formatted by the platform's wvsprintf (%s const char*, %d an
// int holding a 16-bit value, %lu an uint32_t), cut to 1024 characters.
void report(const char* kind, const char* format, ...);

// Appends one finished line to the trace file as it stands (never used as a
// format), cut to 1024 characters.
void trace_write_line(const std::string& line);

// The trace file: its folder followed by "\trace.txt", a DOS-style path of
// any length. The folder is TEMP when it names a folder we may write to;
// otherwise TMPDIR (the same); otherwise the user's state folder
// ($XDG_STATE_HOME/zephlume, default ~/.local/state/zephlume, made 0700
// when a trace line is first written, never before). Never the filesystem
// root: empty when there is no folder (nothing is then traced).
std::string trace_file_path();
// The i-th moved-aside name: the folder followed by "\tr", i and ".txt".
std::string moved_trace_path(uint64_t i);
// When the trace file exists, renames it to the first moved-aside name that
// does not exist (the search has no upper bound). Failures go unreported.
void move_trace_aside();
// Deletes the trace file if there is one.
void delete_trace_file();

// A trace statement: source name, line number, expression text and value in
// the stream's standard conversion (objects print themselves).
template <class T>
void trace_statement(const char* source, int line, const char* expression, const T& value) {
    if (!trace_on || !saver_window_exists) return;
    std::ostringstream text;
    text << source << " line " << line << " : " << expression << " = " << value;
    trace_write_line(text.str());
}
