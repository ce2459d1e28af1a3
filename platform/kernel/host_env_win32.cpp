// The environment and temporary folders on Windows: _putenv_s, and folders
// in %TEMP%, which is the user's own; creating a folder fails when the name
// is taken, so the first name made is ours alone.
#include "platform/kernel/host_env.h"

#include <direct.h>
#include <process.h>
#include <stdlib.h>

#include <cerrno>

namespace w16 {

bool set_env(const char* name, const char* value) {
    // An empty value removes the variable, as Windows keeps no empty ones.
    return _putenv_s(name, value ? value : "") == 0;
}

const char* config_home_variable() {
    return "APPDATA";
}

std::string make_private_temp_folder(const std::string& prefix) {
    const char* temp = getenv("TEMP");
    if (!temp || !*temp) temp = getenv("TMP");
    if (!temp || !*temp) {
        errno = ENOENT;
        return "";
    }
    const std::string process = std::to_string(static_cast<unsigned long>(_getpid()));
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string path =
            std::string(temp) + "\\" + prefix + process + "-" + std::to_string(attempt);
        if (_mkdir(path.c_str()) == 0) return path;
        if (errno != EEXIST) return "";
    }
    errno = EEXIST;
    return "";
}

}  // namespace w16
