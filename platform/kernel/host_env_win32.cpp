// The environment and temporary folders on Windows: _wputenv_s, and
// folders in %TEMP%, which is the user's own; creating a folder fails when
// the name is taken, so the first name made is ours alone. Values and names
// are UTF-8, through the wide API (wide_path.h).
#include "platform/kernel/host_env.h"

#include <direct.h>
#include <process.h>
#include <stdlib.h>

#include <cerrno>

#include "platform/kernel/wide_path.h"

namespace w16 {

bool set_env(const char* name, const char* value) {
    // An empty value removes the variable, as Windows keeps no empty ones.
    return _wputenv_s(wide_of(name ? name : "").c_str(), wide_of(value ? value : "").c_str()) == 0;
}

const char* config_home_variable() {
    return "APPDATA";
}

std::string make_private_temp_folder(const std::string& prefix) {
    std::string temp = environment_value("TEMP");
    if (temp.empty()) temp = environment_value("TMP");
    if (temp.empty()) {
        errno = ENOENT;
        return "";
    }
    const std::string process = std::to_string(static_cast<unsigned long>(_getpid()));
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = temp + "\\" + prefix + process + "-" + std::to_string(attempt);
        if (_wmkdir(wide_path(path).c_str()) == 0) return path;
        if (errno != EEXIST) return "";
    }
    errno = EEXIST;
    return "";
}

}  // namespace w16
