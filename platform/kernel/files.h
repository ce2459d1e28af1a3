// Host side of the KERNEL file services: how a DOS-style path of the program
// becomes a path of the host.
#pragma once

#include <cstdio>
#include <string>

namespace w16 {

// Each backslash becomes "/" ("\trace.txt" is "/trace.txt").
std::string host_path(const char* dos_path);

// A file of the host opened as fopen opens it, one renamed over another
// (which it replaces), and one removed: for files the program writes whole
// (the renderer's pictures). Paths
// are UTF-8; on Windows any character and any length
// (host_file_posix.cpp, host_file_win32.cpp).
std::FILE* open_host_file(const std::string& path, const char* mode);
bool replace_host_file(const std::string& from, const std::string& to);
bool remove_host_file(const std::string& path);

}  // namespace w16
