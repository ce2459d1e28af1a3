// GetVersion and the free-resource figures. The host has no 64 KB heaps to
// run out of, so the figures come from its memory (host_memory.h): the
// share of memory still available stands for the free system resources.
#include "platform/kernel/host_memory.h"
#include "platform/win16.h"

namespace w16 {

// Windows 3.10 in the low word (major 3 in the low byte, minor 10 in the
// high byte), MS-DOS 5.0 in the high word.
DWORD GetVersion() {
    return 0x05000A03u;
}

UINT GetFreeSystemResources(UINT /*kind*/) {
    unsigned long long total = 0, available = 0;
    if (!host_memory(&total, &available)) return 80;
    return static_cast<UINT>(available * 100 / total);
}

DWORD GetFreeSpace(UINT /*flags*/) {
    unsigned long long total = 0, available = 0;
    if (!host_memory(&total, &available)) return 16u << 20;
    // Capped at the largest signed 32-bit figure: the program prints it as a
    // signed number, and 4 GB or more free would show as negative.
    return available > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<DWORD>(available);
}

}  // namespace w16
