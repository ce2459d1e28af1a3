// Host side of the KERNEL file services: how a DOS-style path of the program
// becomes a path of the host.
#pragma once

#include <string>

namespace w16 {

// Each backslash becomes "/" ("\trace.txt" is "/trace.txt").
std::string host_path(const char* dos_path);

}  // namespace w16
