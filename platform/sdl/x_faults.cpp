#include "platform/sdl/x_faults.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/user/instance_lock.h"

namespace w16::sdl {
namespace {

std::atomic<bool> connection_lost{false};
std::atomic<bool> ending{false};
std::atomic<unsigned long> watched_id{0};
std::atomic<bool> watched_lost{false};
std::atomic<unsigned long> missing_id{0};
pthread_t program_thread;
bool installed = false;

// Async-signal-safe: a single write and _exit.
[[noreturn]] void end_for_lost_connection() {
    if (ending.exchange(true)) {
        // Another thread is saying it and ending the process.
        for (;;) pause();
    }
    static const char line[] = "zephlume: lost the connection to the X display\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    // Free at once, not when the last idle-priority worker has ended.
    instance_locks_close_at_exit();
    _exit(1);
}

int on_x_error(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        missing_id.store(error->resourceid);
        const unsigned long watched = watched_id.load();
        if (watched != 0 && error->resourceid == watched) watched_lost.store(true);
    }
    return 0;
}

int on_x_io_error(Display*) {
    if (pthread_equal(pthread_self(), program_thread)) end_for_lost_connection();
    // A thread of the backend's own (the presenter): the program's thread
    // ends the program at its next call into the backend. Should that
    // thread be stuck in Xlib itself, this one ends it after a short grace.
    connection_lost.store(true);
    struct timespec grace {
        0, 200 * 1000 * 1000
    };
    nanosleep(&grace, nullptr);
    end_for_lost_connection();
}

// A destroyed window reaches SDL as an X event it has no event of its own
// for; the window-manager events come through as SDL_SYSWMEVENT, looked at
// here and never queued.
int SDLCALL look_at_event(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg != nullptr && msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = msg->msg.x11.event;
        const unsigned long watched = watched_id.load();
        if (x.type == DestroyNotify && watched != 0 && x.xdestroywindow.window == watched) {
            watched_lost.store(true);
        }
    }
    return 0;
}

}  // namespace

void install_x_fault_handlers() {
    if (installed) return;
    XInitThreads();  // the presenter draws from a thread of its own
    program_thread = pthread_self();
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    installed = true;
}

void watch_window(SDL_Window* window) {
    if (!installed || window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const Window id = info.info.x11.window;
    Display* display = info.info.x11.display;
    // A window of someone else's (xscreensaver's) tells us of its end only
    // when asked to, on top of what SDL asked of it.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) != 0 &&
        (attributes.your_event_mask & StructureNotifyMask) == 0) {
        XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask);
    }
    watched_lost.store(false);
    watched_id.store(id);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(look_at_event, nullptr);
}

bool window_lost() {
    return watched_lost.load(std::memory_order_relaxed);
}

bool x_window_missing(unsigned long id) {
    return id != 0 && missing_id.load() == id;
}

void end_if_connection_lost() {
    if (connection_lost.load(std::memory_order_relaxed)) end_for_lost_connection();
}

}  // namespace w16::sdl
