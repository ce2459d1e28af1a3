#include "platform/kernel/handles.h"

namespace w16 {

HandleEntry g_handles[65536];

// Zero-filled and never written: only its addresses are used.
char int_resource_names[0x10000];

namespace {
// Handles below this are left to fixed numbers (stock objects, cursors,
// icons, device contexts).
constexpr uint32_t kFirstDynamic = 0x0500;
constexpr uint32_t kLastDynamic = 0xFFF0;
uint32_t next_handle = kFirstDynamic;
}  // namespace

HANDLE allocate_handle(HandleKind kind, void* object) {
    // Handles are not reused at once: a stale handle then names nothing for a
    // long while instead of some new object.
    for (uint32_t tries = 0; tries < kLastDynamic - kFirstDynamic; ++tries) {
        uint32_t h = next_handle++;
        if (next_handle >= kLastDynamic) next_handle = kFirstDynamic;
        if (g_handles[h].kind == HandleKind::none) {
            g_handles[h] = {kind, object};
            return static_cast<HANDLE>(h);
        }
    }
    return 0;
}

void assign_handle(HANDLE handle, HandleKind kind, void* object) {
    g_handles[handle] = {kind, object};
}

void release_handle(HANDLE handle) {
    if (handle != 0) g_handles[handle] = {};
}

void reset_handles() {
    for (auto& e : g_handles) e = {};
    next_handle = kFirstDynamic;
}

}  // namespace w16
