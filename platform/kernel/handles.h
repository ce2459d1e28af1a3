// One table for every handle the platform gives out: windows, device contexts
// and GDI objects share a single 16-bit number space, so a handle of one kind
// never looks like a live handle of another. Lookups are one array access,
// which keeps SetPixel and friends cheap.
#pragma once

#include <cstdint>

#include "platform/win16.h"

namespace w16 {

enum class HandleKind : uint8_t { none, window, dc, palette, brush, pen, font, cursor, icon };

struct HandleEntry {
    HandleKind kind = HandleKind::none;
    void* object = nullptr;
};

extern HandleEntry g_handles[65536];

// A fresh handle for `object`; 0 when all are taken. Never hands out 0, 1,
// 0xFFFE or 0xFFFF (they mean "none", HWND_BOTTOM and the topmost markers).
HANDLE allocate_handle(HandleKind kind, void* object);
// Takes a fixed handle (stock objects); the number must be free.
void assign_handle(HANDLE handle, HandleKind kind, void* object);
void release_handle(HANDLE handle);
// Forgets every handle (the objects are owned elsewhere).
void reset_handles();

template <class T>
inline T* handle_object(HANDLE handle, HandleKind kind) {
    const HandleEntry& e = g_handles[handle];
    return e.kind == kind ? static_cast<T*>(e.object) : nullptr;
}

}  // namespace w16
