// The user's folders on Windows: control.ini and the single-saver lock live
// in %APPDATA%\Zephlume, the state folder (trace files when TEMP is unset,
// which Windows never leaves it) in %LOCALAPPDATA%\Zephlume. Folders made
// under the user's profile inherit its permissions, which let only that
// user (and the administrators) in. Names go through the wide API
// (wide_path.h): a profile under any name and of any length.
#include "platform/kernel/folders.h"

#include <direct.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/kernel/wide_path.h"

namespace w16 {
namespace {

std::string variable(const char* name) {
    return environment_value(name);
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_folder(const std::string& path) {
    struct _stat64 st {};
    return _wstat64(wide_path(path).c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

}  // namespace

std::string home_folder() {
    std::string home = variable("USERPROFILE");
    if (!home.empty()) return home;
    const std::string drive = variable("HOMEDRIVE"), path = variable("HOMEPATH");
    return drive.empty() || path.empty() ? "" : drive + path;
}

std::string config_folder() {
    const std::string roaming = variable("APPDATA");
    return roaming.empty() ? "" : roaming + "\\Zephlume";
}

std::string state_folder_path() {
    std::string local = variable("LOCALAPPDATA");
    if (local.empty()) local = variable("APPDATA");
    return local.empty() ? "" : local + "\\Zephlume";
}

std::string state_folder() {
    std::string folder = state_folder_path();
    if (folder.empty() || !make_folder_path(folder)) return "";
    return folder;
}

bool make_folder_path(const std::string& folder) {
    if (folder.empty()) return false;
    // The drive ("C:\") or the share ("\\host\share\") is never made.
    size_t first = 1;
    if (folder.size() >= 2 && folder[1] == ':') {
        first = 3;
    } else if (folder.size() >= 2 && is_separator(folder[0]) && is_separator(folder[1])) {
        size_t host_end = folder.find_first_of("/\\", 2);
        size_t share_end =
            host_end == std::string::npos ? host_end : folder.find_first_of("/\\", host_end + 1);
        first = share_end == std::string::npos ? folder.size() : share_end + 1;
    }
    for (size_t at = first; at <= folder.size(); ++at) {
        if (at != folder.size() && !is_separator(folder[at])) continue;
        if (at == 0 || is_separator(folder[at - 1])) continue;
        const std::string part = folder.substr(0, at);
        if (_wmkdir(wide_path(part).c_str()) != 0 && errno != EEXIST) return false;
    }
    return is_folder(folder);
}

}  // namespace w16
