#include "platform/sdl/input_guard.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace w16::sdl {
namespace {

// How often a grab another client holds is asked for again (for the whole
// run: a client that lets go late must not leave the saver ungrabbed).
constexpr uint64_t retry_every_ms = 100;

bool is_input(Uint32 type) {
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return true;
        default:
            return false;
    }
}

// Crossing events count: SDL makes pointer motion of them, and a sent
// LeaveNotify far away would look like a jump of the mouse.
bool is_x_input(int type) {
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
           type == MotionNotify || type == EnterNotify || type == LeaveNotify;
}

}  // namespace

InputGuard::InputGuard(SDL_Window* screen) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (screen == nullptr || !SDL_GetWindowWMInfo(screen, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
}

InputGuard::~InputGuard() {
    set_wanted(false);
}

void InputGuard::set_wanted(bool on) {
    if (display_ == nullptr || on == wanted_) return;
    wanted_ = on;
    if (on) {
        // SDL tells its events from the X events they come from only through
        // its window-manager events: each is pushed right before the events
        // made from it, so the filter sees which X event they come from.
        SDL_SetEventFilter(filter, this);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        last_try_ms_ = SDL_GetTicks64();
        try_grab();
    } else {
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
        SDL_SetEventFilter(nullptr, nullptr);
        dropping_ = false;
        release();
    }
}

void InputGuard::after_pump(bool focus_moved) {
    if (!wanted_) return;
    if (focus_moved) {
        // SDL may have let go; asking again is harmless when we still hold it.
        keyboard_ = pointer_ = false;
    } else if (keyboard_ && pointer_) {
        return;
    }
    const uint64_t now = SDL_GetTicks64();
    if (!focus_moved && now - last_try_ms_ < retry_every_ms) return;
    last_try_ms_ = now;
    if (try_grab() || said_) return;
    said_ = true;
    std::fprintf(stderr, "zephlume: another program holds the %s; trying again every %d ms\n",
                 !keyboard_ && !pointer_ ? "keyboard and the pointer"
                 : !keyboard_            ? "keyboard"
                                         : "pointer",
                 static_cast<int>(retry_every_ms));
}

int InputGuard::ms_until_retry() const {
    if (!wanted_ || (keyboard_ && pointer_)) return -1;
    const uint64_t now = SDL_GetTicks64();
    const uint64_t due = last_try_ms_ + retry_every_ms;
    return due > now ? static_cast<int>(due - now) : 0;
}

bool InputGuard::try_grab() {
    auto* display = static_cast<Display*>(display_);
    if (!keyboard_) {
        keyboard_ = XGrabKeyboard(display, window_, True, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
    }
    if (!pointer_) {
        const unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        pointer_ = XGrabPointer(display, window_, True, events, GrabModeAsync, GrabModeAsync, None,
                                None, CurrentTime) == GrabSuccess;
    }
    XFlush(display);
    return keyboard_ && pointer_;
}

void InputGuard::release() {
    auto* display = static_cast<Display*>(display_);
    if (keyboard_) XUngrabKeyboard(display, CurrentTime);
    if (pointer_) XUngrabPointer(display, CurrentTime);
    keyboard_ = pointer_ = false;
    XFlush(display);
}

int SDLCALL InputGuard::filter(void* self, SDL_Event* event) {
    auto* guard = static_cast<InputGuard*>(self);
    if (event->type == SDL_SYSWMEVENT) {
        const XEvent& x = event->syswm.msg->msg.x11.event;
        guard->dropping_ = is_x_input(x.type) && x.xany.send_event;
        return 0;  // nothing else wants these
    }
    return guard->dropping_ && is_input(event->type) ? 0 : 1;
}

}  // namespace w16::sdl
