/*
 * Judges the session by its environment alone, then opens a short connection of its own whose
 * registry callbacks raise a flag if the compositor announces the session-lock global.
 */
#include "platform/sdl/wayland_session.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace w16::sdl {
namespace {

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "ext_session_lock_manager_v1") == 0)
        *static_cast<bool*>(data) = true;
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

}  // namespace

bool in_wayland_session() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != 0;
}

bool wayland_offers_session_lock() {
    if (!in_wayland_session()) return false;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    bool offered = false;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener{on_global, on_global_remove};
    wl_registry_add_listener(registry, &listener, &offered);
    // The globals arrive as events, and on_global runs while this call handles them; without the
    // round trip `offered` would still be false at the return.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

}  // namespace w16::sdl
