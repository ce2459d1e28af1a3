/*
 * Hands paths unchanged to the C library, whose POSIX rename atomically replaces an existing
 * target file; failures return null or false.
 */
#include <cstdio>

#include "platform/kernel/files.h"

namespace w16 {

std::FILE* open_host_file(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool replace_host_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_host_file(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

}  // namespace w16
