/*
 * Works out the user's folders from the environment anew on each call, an empty string meaning
 * there is none. The configuration and state paths share one lookup, and only state_folder goes on
 * to create its path.
 */
#include "platform/kernel/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace w16 {
namespace {

// An XDG variable's folder with "/zephlume" added, else `fallback` under
// the home. Relative values are ignored, as the XDG rules say.
std::string xdg_folder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zephlume";
    std::string home = home_folder();
    if (home.empty()) return "";
    return home + "/" + fallback;
}

}  // namespace

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string config_folder() {
    return xdg_folder("XDG_CONFIG_HOME", ".config/zephlume");
}

std::string state_folder_path() {
    return xdg_folder("XDG_STATE_HOME", ".local/state/zephlume");
}

std::string state_folder() {
    std::string folder = state_folder_path();
    if (folder.empty() || !make_folder_path(folder)) return "";
    return folder;
}

bool make_folder_path(const std::string& folder) {
    if (folder.empty()) return false;
    // Each prefix that ends before a slash or at the end is made in turn: "/a/b" gives "/a", then
    // "/a/b". Starting at 1 skips the empty prefix before a leading slash.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so the final path is checked to be a
    // folder.
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace w16
