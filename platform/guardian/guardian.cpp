// zephlume-guardian: holds the screen while a password-protected saver runs.
//
// On X one process cannot fail closed: whatever ends it (a fault, the OOM
// killer, kill -9) also ends its grabs and uncovers the desktop. So the
// protected saver is two processes. This one covers every monitor with an
// override-redirect window, holds the keyboard and pointer grabs and starts
// one drawing saver (the whole program) per monitor, drawing into the cover
// window as into a host's window and getting its input from here over the
// channel of protocol.h. Only the lead drawing saver's "released" lets go.
// A drawing saver that ends any other way is replaced at once; after five
// such ends within a minute this program asks for the password itself.
//
// It is a program of its own, not a mode of zephlume, so that after taking
// the screen nothing is left to load: it links only Xlib, XRandR and
// Xinerama (to find the monitors; no SDL, no fontconfig, no engine), has
// one thread, and gets everything it could fail on (the display, its font
// and cursor, the stored password) before its first window is mapped. Afterwards it only makes X requests,
// forks, reads sockets and reaps children.
//
// Started by zephlume itself, which has taken the single-saver lock and
// keeps its file open across the exec (the lock is this process's now):
//   zephlume-guardian LOCK_FD PASSWORD_FD SAVER [ARGUMENT...]
// PASSWORD_FD gives the stored password (lowered), read once and closed;
// SAVER is started as SAVER --guarded FD:WINDOW ARGUMENT...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/guardian/protocol.h"

namespace {

using w16::guard::InputRecord;

// A drawing saver that cannot be kept running: this many ends within
// failure_window_ms, and the guardian asks for the password itself.
constexpr int failures_allowed = 5;
constexpr int64_t failure_window_ms = 60000;
// A grab another client holds is asked for again this often.
constexpr int retry_ms = 100;
constexpr const char* cover_title = "Zephlume ScreenSaver";

struct Cover {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    pid_t pid = -1;    // its drawing saver; -1: none running
    int channel = -1;  // our end of the channel to it
};

Display* display = nullptr;
Window root = 0;
std::vector<Cover> covers;  // covers[0] is the lead's: it holds the grabs
Cursor blank_cursor = 0;
XFontStruct* font = nullptr;
unsigned long black = 0, white = 0;
GC gc = 0;
int lock_fd = -1;
std::string password;
std::string saver_path;
std::vector<std::string> saver_arguments;

bool keyboard_held = false, pointer_held = false;
bool said_grab_missing = false;
int64_t last_try_ms = 0;
bool cursor_visible = false;

std::deque<int64_t> failures;
bool prompting = false;
std::string typed;
std::string prompt_note;

int signal_pipe[2] = {-1, -1};

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void say(const char* text) {
    std::fprintf(stderr, "zephlume: %s\n", text);
}

void on_signal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    ssize_t ignored = write(signal_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

void set_cloexec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

bool is_cover(Window w) {
    for (const Cover& c : covers)
        if (c.window == w) return true;
    return false;
}

// ------------------------------------------------------------ the end
void end_children(int signal_number) {
    for (Cover& c : covers) {
        if (c.pid > 0) kill(c.pid, signal_number);
        if (c.channel >= 0) close(c.channel);
        c.channel = -1;
    }
}

// Lets go: the desktop is uncovered and the lock free before anything
// waits for the drawing savers to finish. Ended by a signal (`by_signal`
// not 0), it then ends by that signal itself, so its parent sees that it
// was terminated.
[[noreturn]] void finish(int code, int by_signal = 0) {
    std::fill(password.begin(), password.end(), '\0');
    std::fill(typed.begin(), typed.end(), '\0');
    if (display != nullptr) {
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        for (const Cover& c : covers) XDestroyWindow(display, c.window);
        XSync(display, False);
        XCloseDisplay(display);
        display = nullptr;
    }
    if (lock_fd >= 0) close(lock_fd);
    end_children(SIGTERM);
    // Up to a second for them to go (their windows are gone, so they end
    // at once), then no more.
    for (int i = 0; i < 100; ++i) {
        bool running = false;
        for (Cover& c : covers) {
            if (c.pid > 0 && waitpid(c.pid, nullptr, WNOHANG) == 0) {
                running = true;
            } else {
                c.pid = -1;
            }
        }
        if (!running) break;
        const timespec ten_ms{0, 10000000};
        nanosleep(&ten_ms, nullptr);
    }
    for (Cover& c : covers)
        if (c.pid > 0) kill(c.pid, SIGKILL);
    if (by_signal != 0) {
        std::fflush(nullptr);
        signal(by_signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, by_signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(by_signal);
    }
    std::exit(code);
}

int lost_display(Display*) {
    end_children(SIGKILL);
    say("the connection to the X server was lost");
    std::_Exit(1);
}

// An X error from a request about a window that has gone meanwhile (a
// sibling we raised against) is no reason to end.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// ------------------------------------------------------------ grabs
void try_grabs(bool again) {
    if (again) keyboard_held = pointer_held = false;
    if (keyboard_held && pointer_held) return;
    last_try_ms = now_ms();
    const Window lead = covers[0].window;
    if (!keyboard_held) {
        keyboard_held = XGrabKeyboard(display, lead, False, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
    }
    if (!pointer_held) {
        const unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        pointer_held = XGrabPointer(display, lead, False, events, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime) == GrabSuccess;
    }
    if (keyboard_held && pointer_held) return;
    if (!said_grab_missing) {
        // Once a run: the tries go on every 100 ms without a word.
        said_grab_missing = true;
        std::fprintf(stderr, "zephlume: another program holds the %s; trying again every %d ms\n",
                     !keyboard_held && !pointer_held ? "keyboard and the pointer"
                     : !keyboard_held                ? "keyboard"
                                                     : "pointer",
                     retry_ms);
    }
}

int ms_until_retry() {
    if (keyboard_held && pointer_held) return -1;
    const int64_t left = last_try_ms + retry_ms - now_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

void raise_covers() {
    for (const Cover& c : covers) XRaiseWindow(display, c.window);
}

// ------------------------------------------------------------ drawing savers
void saver_failed(Cover& cover, int status);
bool read_channel(Cover& cover, bool lead);

void start_saver(Cover& cover) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        saver_failed(cover, -1);
        return;
    }
    const std::string word = std::to_string(ends[1]) + ":" + std::to_string(cover.window);
    std::vector<std::string> words{saver_path, w16::guard::guarded_word, word};
    words.insert(words.end(), saver_arguments.begin(), saver_arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only the channel crosses the exec (everything else of ours is
        // close-on-exec); signals as a fresh program has them.
        const int flags = fcntl(ends[1], F_GETFD);
        fcntl(ends[1], F_SETFD, flags & ~FD_CLOEXEC);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    if (pid < 0) {
        // No process to be had (a process limit): a failure like any other,
        // so that the prompt comes after a few.
        close(ends[0]);
        saver_failed(cover, -1);
        return;
    }
    cover.pid = pid;
    cover.channel = ends[0];
}

void start_prompt();

// A drawing saver ended without "released" (status: its wait status, or
// -1 when none could be started): the screen stays as it is.
void saver_failed(Cover& cover, int status) {
    const int why = errno;  // when none could be started
    // What it said before it ended still counts: a "released" sent just
    // before a normal end may come in the same wake-up as the end.
    while (cover.channel >= 0 && read_channel(cover, &cover == &covers[0])) {
    }
    if (cover.channel >= 0) close(cover.channel);
    cover.channel = -1;
    cover.pid = -1;
    if (prompting) return;
    char how[64];
    if (status == -1) {
        std::snprintf(how, sizeof how, "could not be started (%s)", std::strerror(why));
    } else if (WIFSIGNALED(status)) {
        std::snprintf(how, sizeof how, "was killed by signal %d", WTERMSIG(status));
    } else {
        std::snprintf(how, sizeof how, "ended with exit code %d", WEXITSTATUS(status));
    }
    const int64_t now = now_ms();
    failures.push_back(now);
    while (!failures.empty() && now - failures.front() > failure_window_ms) failures.pop_front();
    if (static_cast<int>(failures.size()) >= failures_allowed) {
        std::fprintf(stderr,
                     "zephlume: the drawing saver %s, its %dth end within a minute; the screen "
                     "stays locked and asks for the password itself\n",
                     how, failures_allowed);
        start_prompt();
        return;
    }
    std::fprintf(
        stderr, "zephlume: the drawing saver %s; the screen stays locked, starting another\n", how);
    start_saver(cover);
}

void reap() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        for (Cover& c : covers)
            if (c.pid == pid) saver_failed(c, status);
    }
}

void send_input(const InputRecord& record) {
    if (prompting || covers[0].channel < 0) return;
    // A drawing saver that does not read its input loses it, never us.
    ssize_t ignored = send(covers[0].channel, &record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)ignored;
}

void set_cursor(bool visible) {
    if (visible == cursor_visible) return;
    cursor_visible = visible;
    for (const Cover& c : covers) XDefineCursor(display, c.window, visible ? None : blank_cursor);
}

// Reads one message of a drawing saver and acts on it; false when nothing
// more waits.
bool read_channel(Cover& cover, bool lead) {
    char buffer[64];
    const ssize_t n = recv(cover.channel, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n <= 0) {
        // Closed while the process may still run: it is of no use any more.
        close(cover.channel);
        cover.channel = -1;
        if (cover.pid > 0) kill(cover.pid, SIGKILL);
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (!lead) continue;  // only the lead sees the password
        if (buffer[i] == w16::guard::msg_released) finish(0);
        if (buffer[i] == w16::guard::msg_cursor_shown) set_cursor(true);
        if (buffer[i] == w16::guard::msg_cursor_hidden) set_cursor(false);
    }
    return true;
}

// ------------------------------------------------------------ the prompt
void draw_prompt() {
    const Cover& lead = covers[0];
    XSetForeground(display, gc, black);
    XFillRectangle(display, lead.window, gc, 0, 0, static_cast<unsigned>(lead.width),
                   static_cast<unsigned>(lead.height));
    XSetForeground(display, gc, white);
    const std::string stars(typed.size(), '*');
    const std::string lines[] = {"The saver could not be kept running.",
                                 "Type the password and press Enter:", stars + "_", prompt_note};
    const int line_height = font->ascent + font->descent + 4;
    int y = lead.height / 2 - 2 * line_height;
    for (const std::string& line : lines) {
        const int width = XTextWidth(font, line.c_str(), static_cast<int>(line.size()));
        XDrawString(display, lead.window, gc, (lead.width - width) / 2, y, line.c_str(),
                    static_cast<int>(line.size()));
        y += line_height;
    }
    XFlush(display);
}

void start_prompt() {
    prompting = true;
    end_children(SIGKILL);
    for (const Cover& c : covers) XClearWindow(display, c.window);
    set_cursor(false);
    draw_prompt();
}

void prompt_key(XKeyEvent& event) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof text, &sym, nullptr);
    if (sym == XK_Return || sym == XK_KP_Enter) {
        std::string entry = typed;
        for (char& c : entry)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool right = !password.empty() && entry == password;
        std::fill(entry.begin(), entry.end(), '\0');
        std::fill(typed.begin(), typed.end(), '\0');
        typed.clear();
        if (right) finish(0);
        prompt_note = "Wrong password";
    } else if (sym == XK_BackSpace) {
        if (!typed.empty()) typed.pop_back();
    } else if (sym == XK_Escape) {
        typed.clear();
    } else if (n == 1 && text[0] >= 32 && text[0] < 127 && typed.size() < 256) {
        typed += text[0];
        prompt_note.clear();
    }
    draw_prompt();
}

// ------------------------------------------------------------ X events
void forward_key(XKeyEvent& event) {
    InputRecord record;
    record.kind = event.type == KeyPress ? w16::guard::key_down : w16::guard::key_up;
    record.keysym = static_cast<uint32_t>(XLookupKeysym(&event, 0));
    record.state = static_cast<uint16_t>(event.state);
    if (event.type == KeyPress) {
        char text[8] = {};
        KeySym ignored;
        if (XLookupString(&event, text, sizeof text, &ignored, nullptr) == 1) {
            record.character = static_cast<uint8_t>(text[0]);
        }
    }
    send_input(record);
}

int16_t coordinate(int value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

void handle(XEvent& event) {
    // Nothing another client makes up counts: no key, no focus, no map.
    if (event.xany.send_event) return;
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            if (prompting) {
                if (event.type == KeyPress) prompt_key(event.xkey);
            } else {
                forward_key(event.xkey);
            }
            break;
        case ButtonPress:
        case ButtonRelease: {
            InputRecord record;
            record.kind =
                event.type == ButtonPress ? w16::guard::button_down : w16::guard::button_up;
            record.button = static_cast<uint8_t>(event.xbutton.button);
            record.x = coordinate(event.xbutton.x);
            record.y = coordinate(event.xbutton.y);
            send_input(record);
            break;
        }
        case MotionNotify: {
            InputRecord record;
            record.kind = w16::guard::motion;
            record.x = coordinate(event.xmotion.x);
            record.y = coordinate(event.xmotion.y);
            send_input(record);
            break;
        }
        case UnmapNotify:
            // Ours, unmapped by someone: back at once, and the grabs with it
            // (an unmapped window loses them).
            if (is_cover(event.xunmap.window)) {
                XMapRaised(display, event.xunmap.window);
                try_grabs(true);
            }
            break;
        case MapNotify:
        case ConfigureNotify: {
            const Window w = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
            if (!is_cover(w)) {
                raise_covers();
                try_grabs(true);
            }
            break;
        }
        case VisibilityNotify:
            if (event.xvisibility.state != VisibilityUnobscured) raise_covers();
            try_grabs(true);
            break;
        case FocusIn:
        case FocusOut:
            try_grabs(true);
            break;
        case Expose:
            if (prompting && event.xexpose.window == covers[0].window && event.xexpose.count == 0) {
                draw_prompt();
            }
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------ start
std::vector<XRectangle> monitors() {
    std::vector<XRectangle> found;
    int count = 0;
    if (XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count)) {
        // The primary monitor first: its saver is the lead.
        for (int i = 0; i < count; ++i) {
            const XRectangle r{static_cast<short>(list[i].x), static_cast<short>(list[i].y),
                               static_cast<unsigned short>(list[i].width),
                               static_cast<unsigned short>(list[i].height)};
            if (r.width == 0 || r.height == 0) continue;
            if (list[i].primary) {
                found.insert(found.begin(), r);
            } else {
                found.push_back(r);
            }
        }
        XRRFreeMonitors(list);
    }
    // A server with Xinerama instead (RandR is off under it).
    int event_base = 0, error_base = 0;
    if (found.empty() && XineramaQueryExtension(display, &event_base, &error_base) &&
        XineramaIsActive(display)) {
        if (XineramaScreenInfo* list = XineramaQueryScreens(display, &count)) {
            for (int i = 0; i < count; ++i) {
                found.push_back(XRectangle{list[i].x_org, list[i].y_org,
                                           static_cast<unsigned short>(list[i].width),
                                           static_cast<unsigned short>(list[i].height)});
            }
            XFree(list);
        }
    }
    if (found.empty()) {
        const int screen = DefaultScreen(display);
        found.push_back(XRectangle{0, 0, static_cast<unsigned short>(DisplayWidth(display, screen)),
                                   static_cast<unsigned short>(DisplayHeight(display, screen))});
    }
    return found;
}

bool read_password(int fd) {
    char buffer[512];
    size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (got == sizeof buffer) break;
    }
    close(fd);
    password.assign(buffer, got);
    std::memset(buffer, 0, sizeof buffer);
    return !password.empty();
}

int number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == 0 && value >= 0 && value < 65536 ? static_cast<int>(value) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || number(argv[1]) < 0 || number(argv[2]) < 0) {
        std::fprintf(stderr, "zephlume-guardian: started by zephlume only\n");
        return 2;
    }
    lock_fd = number(argv[1]);
    set_cloexec(lock_fd);
    if (!read_password(number(argv[2]))) {
        say("no password to guard the screen with");
        return 1;
    }
    saver_path = argv[3];
    for (int i = 4; i < argc; ++i) saver_arguments.emplace_back(argv[i]);

    // Everything that could fail, before the screen is taken.
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        say("cannot open the X display");
        return 1;
    }
    set_cloexec(ConnectionNumber(display));
    XSetIOErrorHandler(lost_display);
    XSetErrorHandler(ignore_x_error);
    const int screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    black = BlackPixel(display, screen);
    white = WhitePixel(display, screen);
    font = XLoadQueryFont(display, "fixed");
    if (font == nullptr) font = XLoadQueryFont(display, "cursor");
    if (font == nullptr) {
        say("cannot load the X font \"fixed\"");
        return 1;
    }
    const char no_bits[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(display, root, no_bits, 1, 1);
    XColor none{};
    blank_cursor = XCreatePixmapCursor(display, empty, empty, &none, &none, 0, 0);
    XFreePixmap(display, empty);

    // Take the screen.
    XSelectInput(display, root, SubstructureNotifyMask);
    for (const XRectangle& m : monitors()) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = black;
        a.cursor = blank_cursor;
        a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | StructureNotifyMask | VisibilityChangeMask |
                       FocusChangeMask | ExposureMask;
        Cover c;
        c.x = m.x;
        c.y = m.y;
        c.width = m.width;
        c.height = m.height;
        c.window = XCreateWindow(display, root, m.x, m.y, m.width, m.height, 0, CopyFromParent,
                                 InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &a);
        XStoreName(display, c.window, cover_title);
        XMapRaised(display, c.window);
        covers.push_back(c);
    }
    gc = XCreateGC(display, covers[0].window, 0, nullptr);
    XSetFont(display, gc, font->fid);
    XSync(display, False);
    XSetInputFocus(display, covers[0].window, RevertToParent, CurrentTime);
    try_grabs(false);
    XSync(display, False);
    for (Cover& c : covers) start_saver(c);

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        if (ms_until_retry() == 0) try_grabs(false);
        XFlush(display);

        std::vector<pollfd> watched{{ConnectionNumber(display), POLLIN, 0},
                                    {signal_pipe[0], POLLIN, 0}};
        for (const Cover& c : covers)
            if (c.channel >= 0) watched.push_back({c.channel, POLLIN, 0});
        if (poll(watched.data(), watched.size(), ms_until_retry()) < 0 && errno != EINTR) {
            say("cannot wait for input");
            finish(1);
        }
        // Messages first: a drawing saver's last word comes before its end.
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            for (size_t k = 0; k < covers.size(); ++k)
                if (covers[k].channel == watched[i].fd) read_channel(covers[k], k == 0);
        }
        if (watched[1].revents & POLLIN) {
            unsigned char signals[16];
            ssize_t n;
            int end = 0;
            while ((n = read(signal_pipe[0], signals, sizeof signals)) > 0) {
                for (ssize_t i = 0; i < n; ++i)
                    if (end == 0 && signals[i] != SIGCHLD) end = signals[i];
            }
            reap();
            // Ended from outside (a saver daemon's SIGTERM): as the saver
            // itself ends on it, by the signal.
            if (end != 0) finish(0, end);
        }
    }
}
