// Switches of the command line. There is no parser: a switch counts when its
// text occurs anywhere in the command line (case-sensitive), also inside
// another word (command_line_contains), and a number that
// follows a switch starts right behind its two characters.
#pragma once

#include <cstdint>

// The signed 32-bit number right behind the first occurrence of `text` in
// `command_line`: leading blanks and a sign allowed, reading stops at the
// first non-digit, no digits give 0 (so does a missing switch).
int32_t switch_value(const char* command_line, const char* text);
// The same in app.command_line.
int32_t switch_value(const char* text);
// True when `text` occurs anywhere in app.command_line.
bool command_line_contains(const char* text);
// The seed behind "-r" (or `text`): the signed form, or the unsigned one
// the picture header prints (0 to 4294967295), taken modulo 2^32 as the
// same 32-bit seed; beyond both, the nearest end of the signed range.
int32_t seed_switch_value(const char* command_line, const char* text = "-r");
