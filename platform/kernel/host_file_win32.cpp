// By wide names (wide_path.h); the C run time's rename never replaces a file.
#include <windows.h>

#include <cstdio>

#include "platform/kernel/files.h"
#include "platform/kernel/wide_path.h"

namespace w16 {

std::FILE* open_host_file(const std::string& path, const char* mode) {
    return _wfopen(wide_path(path).c_str(), wide_of(mode ? mode : "").c_str());
}

bool replace_host_file(const std::string& from, const std::string& to) {
    return MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), MOVEFILE_REPLACE_EXISTING) !=
           0;
}

bool remove_host_file(const std::string& path) {
    return DeleteFileW(wide_path(path).c_str()) != 0;
}

}  // namespace w16
