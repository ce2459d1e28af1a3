// The names of the program's named kernel objects on Windows (the mutexes
// of the single-saver lock and of the profile writers' turns): one name a
// path, the same for every spelling Windows takes for one file (any case,
// either slash), in the user's session. Used by the Windows twins only
// (object_name_win32.cpp).
#pragma once

#include <string>

namespace w16 {

// "Local\zephlume-KIND-" and a hash of `path`.
std::string session_object_name(const char* kind, const std::string& path);

}  // namespace w16
