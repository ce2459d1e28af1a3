// The environment and temporary folders on a POSIX host: setenv, mkdtemp
// (mode 0700) in $TMPDIR, else /tmp.
#include "platform/kernel/host_env.h"

#include <stdlib.h>

namespace w16 {

bool set_env(const char* name, const char* value) {
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

const char* config_home_variable() {
    return "XDG_CONFIG_HOME";
}

std::string make_private_temp_folder(const std::string& prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace w16
