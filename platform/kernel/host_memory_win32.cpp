// The host's memory on Windows: the physical memory GlobalMemoryStatusEx
// reports, and how much of it is available.
#include <windows.h>

#include "platform/kernel/host_memory.h"

namespace w16 {

bool host_memory(unsigned long long* total, unsigned long long* available) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return false;
    *total = status.ullTotalPhys;
    *available =
        status.ullAvailPhys > status.ullTotalPhys ? status.ullTotalPhys : status.ullAvailPhys;
    return true;
}

}  // namespace w16
