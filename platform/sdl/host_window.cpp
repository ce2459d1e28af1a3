#include "platform/sdl/host_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace w16::sdl {
namespace {

uint64_t chosen = 0;

}  // namespace

void set_host_window(uint64_t id) {
    chosen = id;
}

uint64_t host_window(std::string* error) {
    if (chosen != 0) return chosen;
    const char* text = std::getenv("XSCREENSAVER_WINDOW");
    if (text == nullptr || *text == 0) return 0;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(text, &end, 0);
    if (id == 0 || end == nullptr || *end != 0) {
        if (error) *error = std::string("XSCREENSAVER_WINDOW is no window number: ") + text;
        return 0;
    }
    return id;
}

uint64_t x11_root_window() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const Window root = DefaultRootWindow(display);
    Window found = root;
    const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root_back, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == root; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type,
                                   &format, &items, &after, &data) == Success &&
                type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
                found = *reinterpret_cast<Window*>(data);
            }
            if (data != nullptr) XFree(data);
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace w16::sdl
