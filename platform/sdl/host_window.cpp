/*
 * Settles which X window the saver draws into and answers questions about it. A window set by the
 * program comes before the one in the environment; either is checked against the X server before
 * it is remembered, and the later queries work from that remembered window. Each query opens a
 * display connection of its own and closes it again, so none needs SDL to be running.
 */
#include "platform/sdl/host_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace w16::sdl {
namespace {

uint64_t chosen = 0;
// Changed only when a lookup succeeds, so a later failed lookup leaves the earlier window here.
uint64_t last_found = 0;

// Xlib's error handler is one per process and takes no user data, so the result travels through
// this variable; callers clear it before their requests.
bool bad_window = false;
int note_bad_window(Display*, XErrorEvent*) {
    bad_window = true;
    return 0;
}

// Whether `id` names a window of the X display: SDL would end the program
// with Xlib's report of the error if it did not.
bool x11_window_exists(uint64_t id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;  // SDL says why it cannot draw
    bad_window = false;
    XSync(display, False);
    // The handler is swapped in only after a sync, so errors of earlier requests do not count
    // against this window; the second sync brings in late ones before the old handler returns.
    XErrorHandler previous = XSetErrorHandler(note_bad_window);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found != 0 && !bad_window;
}

std::string hex_id(uint64_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

}  // namespace

void set_host_window(uint64_t id) {
    chosen = id;
}

uint64_t host_window(std::string* error) {
    uint64_t id = chosen;
    if (id == 0) {
        const char* text = std::getenv("XSCREENSAVER_WINDOW");
        if (text == nullptr || *text == 0) return 0;
        char* end = nullptr;
        // Base 0 takes both 0x1a00007 and 27262983, which are the same window; text left over
        // after the number, as in 12abc, is refused below.
        id = std::strtoull(text, &end, 0);
        if (id == 0 || end == nullptr || *end != 0) {
            if (error) *error = std::string("XSCREENSAVER_WINDOW is no window number: ") + text;
            return 0;
        }
    }
    if (!x11_window_exists(id)) {
        if (error) *error = "there is no window " + hex_id(id) + " to draw into";
        return 0;
    }
    last_found = id;
    return id;
}

uint64_t found_host_window() {
    return last_found;
}

bool host_window_at_screen_origin() {
    if (last_found == 0) return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;
    bad_window = false;
    XErrorHandler previous = XSetErrorHandler(note_bad_window);
    // The outer corner, border included (as xwininfo shows it).
    XWindowAttributes attributes;
    // Starts off the origin, so coordinates that were never filled in cannot pass for 0, 0.
    int x = -1, y = -1;
    Window child = 0;
    // Window coordinates start inside the border, so the outer corner is at minus its width: with
    // a border of 2 and the inside at 2, 2 on the root, the result is 0, 0.
    const Bool same_screen =
        XGetWindowAttributes(display, static_cast<Window>(last_found), &attributes) != 0 &&
        XTranslateCoordinates(display, static_cast<Window>(last_found), DefaultRootWindow(display),
                              -attributes.border_width, -attributes.border_width, &x, &y, &child);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return same_screen && !bad_window && x == 0 && y == 0;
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
        // Stops at the first child that names a virtual root; without one, the real root is
        // returned.
        for (unsigned int i = 0; i < count && found == root; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type,
                                   &format, &items, &after, &data) == Success &&
                type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
                // Xlib hands over format 32 items as longs, also where a long has 64 bits, so the
                // data can be read as a Window.
                found = *reinterpret_cast<Window*>(data);
            }
            // The property's data is Xlib's allocation and is freed even when its type or format
            // was not accepted.
            if (data != nullptr) XFree(data);
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace w16::sdl
