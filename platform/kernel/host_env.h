// The host's environment as the program's own start-up and tools change it:
// setting variables, the variable above the configuration folder, and
// private temporary folders. One form per host (host_env_posix.cpp,
// host_env_win32.cpp).
#pragma once

#include <string>

namespace w16 {

// Sets `name` to `value`, or removes it when value is null.
bool set_env(const char* name, const char* value);
// The variable whose folder holds the configuration folder (and so
// control.ini): XDG_CONFIG_HOME on POSIX, APPDATA on Windows.
const char* config_home_variable();
// A new folder of the user's own in the temporary folder, named `prefix`
// plus a few characters; empty (errno set) when none can be made.
std::string make_private_temp_folder(const std::string& prefix);

}  // namespace w16
