// The program's place in the private profile: the file "control.ini" (a bare
// name, which the profile service places in the user's configuration folder)
// and the section "Screen Saver.Zephlume". The settings, options and password
// code read and write their keys through these thin helpers.
#pragma once

#include <string>

#include "platform/win16.h"

inline constexpr const char* profile_file = "control.ini";
inline constexpr const char* profile_section = "Screen Saver.Zephlume";

// The stored value of `key`, else `default_value`, cut to fit `size` bytes
// and always terminated. Returns the number of characters delivered.
w16::INT profile_read(const char* key, const char* default_value, char* buffer, w16::INT size);
// The same into a string; `size` is the buffer size the caller would have
// used (the value is cut to size - 1 characters).
std::string profile_read(const char* key, const char* default_value, w16::INT size);
// Stores `value` under `key` (file and section are made when missing).
bool profile_write(const char* key, const char* value);
// Removes `key`.
bool profile_remove(const char* key);
// Writes the service's cached copy of the file out.
bool profile_flush();
