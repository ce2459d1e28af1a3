// Paths and environment values on Windows as the program holds them
// (UTF-8) and as the wide API takes them (UTF-16). The wide API is the one
// that takes every character and every length on every Windows: the
// narrow one goes through the active code page (UTF-8 only where the
// manifest's setting is honoured) and stops at 260 characters. Used by the
// Windows twins only (wide_path_win32.cpp).
#pragma once

#include <string>

namespace w16 {

// UTF-8 to UTF-16 and back (an invalid sequence becomes U+FFFD).
std::wstring wide_of(const std::string& utf8);
std::string utf8_of(const std::wstring& wide);

// `path` for the wide file API: slashes made backslashes and, when it is an
// absolute path too long for the old limit, the "\\?\" form that takes any
// length (a relative one is left as it is).
std::wstring wide_path(const std::string& path);

// The environment variable `name` in UTF-8; empty when unset.
std::string environment_value(const char* name);

}  // namespace w16
