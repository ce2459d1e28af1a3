// The host's memory on Linux: MemTotal and MemAvailable of /proc/meminfo
// (the web's file system has no such file: its figures are unknown).
#include <cstdio>

#include "platform/kernel/host_memory.h"

namespace w16 {

bool host_memory(unsigned long long* total, unsigned long long* available) {
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f) return false;
    char line[256];
    unsigned long long t = 0, a = 0;
    bool have_t = false, have_a = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
            t = kb * 1024;
            have_t = true;
        } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            a = kb * 1024;
            have_a = true;
        }
    }
    std::fclose(f);
    if (!have_t || !have_a || t == 0) return false;
    *total = t;
    *available = a > t ? t : a;
    return true;
}

}  // namespace w16
