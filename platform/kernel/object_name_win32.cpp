// Names of named kernel objects on Windows (see object_name.h): FNV-1a over
// the path folded to one case and one slash.
#include "platform/kernel/object_name.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace w16 {

std::string session_object_name(const char* kind, const std::string& path) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c == '/' ? '\\' : c);
        if (u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
        hash = (hash ^ u) * 1099511628211ull;
    }
    char name[96];
    std::snprintf(name, sizeof name, "Local\\zephlume-%s-%016" PRIx64, kind, hash);
    return name;
}

}  // namespace w16
