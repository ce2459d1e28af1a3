// zephlume-guardian: holds the screen while a password-protected saver runs.
//
// On X one process cannot fail closed: whatever ends it (a fault, the OOM
// killer, kill -9) also ends its grabs and uncovers the desktop. So the
// protected saver is two processes, and this small one decides everything.
// It covers every X screen with an override-redirect window the size of its
// root (black), holds the keyboard and pointer grabs, and starts one drawing
// saver (the whole program) per monitor. The drawing savers have no display
// connection: they send frames through shared memory, which this program
// copies into pictures of its own and shows on the cover at each monitor's
// place, and get their input from here (protocol.h). It read the stored
// password before it took the screen, and only its own comparison of what
// the lead drawing saver's dialog sends lets go. A drawing saver that ends
// or falls silent for 3 s is replaced; after five such ends within a minute
// this program asks for the password itself. Monitors added, removed or
// resized and covers moved, reshaped, unmapped, reparented or destroyed by
// other clients are dealt with at once.
//
// It is a program of its own, not a mode of zephlume, so that after taking
// the screen nothing is left to load: it links only Xlib and its MIT-SHM,
// Shape, XRandR and Xinerama extensions (no SDL, no fontconfig, no
// engine), has one thread, and gets everything it could fail on (the
// display, its font and cursor, the stored password) before its first
// window is mapped. Afterwards it only makes X requests, forks, reads
// sockets and reaps children.
//
// Started by zephlume itself, which has taken the single-saver lock and
// keeps its file open across the exec (the lock is this process's now):
//   zephlume-guardian LOCK_FD PASSWORD_FD SAVER [ARGUMENT...]
// PASSWORD_FD gives the stored password (lowered), read once and closed;
// SAVER is started as SAVER --guarded FD:WxH ARGUMENT...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/guardian/fd_passing.h"
#include "platform/guardian/judge.h"
#include "platform/guardian/protocol.h"
#include "platform/guardian/supervision.h"
#include "platform/x11/monitor_list.h"

namespace {

using namespace w16::guard;

// A drawing saver has this long to send its first frame (it loads its
// font and finds its first picture before), then silence_ms between records.
constexpr int64_t start_grace_ms = 10000;
// A grab another client holds is asked for again this often.
constexpr int retry_ms = 100;
constexpr const char* cover_title = "Zephlume ScreenSaver";
constexpr long cover_events = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | StructureNotifyMask | VisibilityChangeMask |
                              FocusChangeMask | ExposureMask;

struct Cover {
    Window root = 0;
    Window cover = 0;
    GC gc = 0;                  // a GC serves the windows of one screen only
    uint8_t format = xrgb8888;  // what its pictures come in
    bool drawable = false;      // a 24-bit TrueColor or 8-bit PseudoColor screen
    Colormap colours = 0;       // indexed8: our own map, the lead's colours
    uint32_t stored[256] = {};
    int width = 0, height = 0;
};

struct Monitor {
    int screen = 0;
    int x = 0, y = 0, width = 0, height = 0;
    pid_t pid = -1;    // its drawing saver; -1: none running
    int channel = -1;  // our end of the channel to it
    int64_t heard_ms = 0;
    bool framed = false;  // a frame came: silence_ms counts from now on
    bool silent = false;  // killed for its silence
    // The drawing saver's frame buffers, mapped read-only.
    const uint8_t* frames = nullptr;
    size_t frames_size = 0;
    int buffers = 0;
    size_t stride = 0;
    // Our own copy of the picture, shown from (MIT-SHM when the server can).
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shown = false;
};

Display* display = nullptr;
std::vector<Cover> screens;     // screens[0]'s cover holds the grabs
std::vector<Monitor> monitors;  // monitors[0] is the lead's: it gets the input
Cursor blank_cursor = 0;
XFontStruct* font = nullptr;
Judge judge;
Start start;
bool savers_wanted = false;  // not before the grabs were asked for
bool have_shm = false, have_randr = false, have_shape = false;
int randr_event_base = 0, shape_event_base = 0;
bool x_error = false;

bool keyboard_held = false, pointer_held = false;
bool said_grab_missing = false;
int64_t last_try_ms = 0;
bool cursor_visible = false;

FailureRule failure_rule;
bool prompting = false;
std::string typed;
std::string prompt_note;

SignalPipe signals;
Cover* screen_of_cover(Window w) {
    for (Cover& s : screens)
        if (s.cover == w && w != 0) return &s;
    return nullptr;
}

Window lead_cover() {
    return screens.empty() ? 0 : screens[0].cover;
}

// ------------------------------------------------------------ the end
void end_children(int signal_number) {
    for (Monitor& m : monitors) {
        if (m.pid > 0) kill(m.pid, signal_number);
        if (m.channel >= 0) close(m.channel);
        m.channel = -1;
    }
}

void drop_picture(Monitor& m);

// Lets go: the desktop is uncovered and the lock free before anything
// waits for the drawing savers to finish. Ended by a signal (`by_signal`
// not 0), it then ends by that signal itself, so its parent sees that it
// was terminated.
[[noreturn]] void finish(int code, int by_signal = 0) {
    std::fill(typed.begin(), typed.end(), '\0');
    judge.forget();
    if (display != nullptr) {
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        for (const Cover& s : screens)
            if (s.cover != 0) XDestroyWindow(display, s.cover);
        XSync(display, False);
        // The desktop shows again; what the pictures held goes after.
        for (Monitor& m : monitors) drop_picture(m);
        XCloseDisplay(display);
        display = nullptr;
    }
    if (start.lock_fd >= 0) close(start.lock_fd);
    end_children(SIGTERM);
    std::vector<pid_t*> pids;
    for (Monitor& m : monitors) pids.push_back(&m.pid);
    wait_then_kill(pids);
    if (by_signal != 0) raise_again(by_signal);
    std::exit(code);
}

int lost_display(Display*) {
    end_children(SIGKILL);
    say("the connection to the X server was lost");
    std::_Exit(1);
}

// An X error from a request about a window that has gone meanwhile (a
// sibling we raised against) is no reason to end; a failed MIT-SHM attach
// is seen through the flag.
int note_x_error(Display*, XErrorEvent*) {
    x_error = true;
    return 0;
}

// ------------------------------------------------------------ grabs
void try_grabs(bool again) {
    if (again) keyboard_held = pointer_held = false;
    if (keyboard_held && pointer_held) return;
    last_try_ms = now_ms();
    const Window lead = lead_cover();
    if (lead != 0 && !keyboard_held) {
        keyboard_held = XGrabKeyboard(display, lead, False, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
    }
    if (lead != 0 && !pointer_held) {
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
    for (const Cover& s : screens)
        if (s.cover != 0) XRaiseWindow(display, s.cover);
}

// ------------------------------------------------------------ pictures
void drop_frames(Monitor& m) {
    if (m.frames != nullptr) munmap(const_cast<uint8_t*>(m.frames), m.frames_size);
    m.frames = nullptr;
    m.buffers = 0;
}

void drop_picture(Monitor& m) {
    drop_frames(m);
    if (m.image == nullptr) return;
    if (m.shm.shmaddr != nullptr) {
        XShmDetach(display, &m.shm);
        XSync(display, False);
        shmdt(m.shm.shmaddr);
        m.shm.shmaddr = nullptr;
    }
    XDestroyImage(m.image);  // frees a heap copy's pixels, never the segment
    m.image = nullptr;
    m.shown = false;
}

// Our copy of a monitor's picture: shared memory the server reads, else
// memory of ours sent with XPutImage.
bool make_picture(Monitor& m) {
    const int number = m.screen;
    Visual* visual = DefaultVisual(display, number);
    const int depth = DefaultDepth(display, number);
    if (have_shm) {
        m.shm = XShmSegmentInfo{};
        m.image =
            XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &m.shm,
                            static_cast<unsigned>(m.width), static_cast<unsigned>(m.height));
        if (m.image != nullptr) {
            const size_t bytes = static_cast<size_t>(m.image->bytes_per_line) * m.height;
            m.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            void* at = m.shm.shmid >= 0 ? shmat(m.shm.shmid, nullptr, 0) : nullptr;
            if (at != nullptr && at != reinterpret_cast<void*>(-1)) {
                m.shm.shmaddr = m.image->data = static_cast<char*>(at);
                m.shm.readOnly = True;
                x_error = false;
                XShmAttach(display, &m.shm);
                XSync(display, False);
                if (x_error) {
                    shmdt(at);
                    m.shm.shmaddr = nullptr;
                }
            }
            // Gone with the last detach, whatever ends us.
            if (m.shm.shmid >= 0) shmctl(m.shm.shmid, IPC_RMID, nullptr);
            if (m.shm.shmaddr == nullptr) {
                m.image->data = nullptr;
                XDestroyImage(m.image);
                m.image = nullptr;
            } else {
                std::memset(m.image->data, 0, bytes);
            }
        }
    }
    if (m.image == nullptr) {
        m.image =
            XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(m.width), static_cast<unsigned>(m.height), 32, 0);
        if (m.image == nullptr) return false;
        m.image->data =
            static_cast<char*>(std::calloc(static_cast<size_t>(m.image->bytes_per_line), m.height));
        if (m.image->data == nullptr) {
            XDestroyImage(m.image);
            m.image = nullptr;
            return false;
        }
    }
    if (m.image->bits_per_pixel !=
        static_cast<int>(8 * pixel_bytes(screens[static_cast<size_t>(number)].format))) {
        drop_picture(m);
        return false;
    }
    return true;
}

// Shows part of a monitor's picture (monitor coordinates).
void put_picture(Monitor& m, int x, int y, int width, int height) {
    const Window cover = screens[static_cast<size_t>(m.screen)].cover;
    const GC gc = screens[static_cast<size_t>(m.screen)].gc;
    if (m.image == nullptr || !m.shown || cover == 0 || prompting) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = std::min(width, m.width - x);
    height = std::min(height, m.height - y);
    if (width <= 0 || height <= 0) return;
    if (m.shm.shmaddr != nullptr) {
        XShmPutImage(display, cover, gc, m.image, x, y, m.x + x, m.y + y,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
    } else {
        XPutImage(display, cover, gc, m.image, x, y, m.x + x, m.y + y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    }
}

// ------------------------------------------------------------ drawing savers
void saver_failed(Monitor& m, int status);
bool read_channel(Monitor& m, bool lead);

void send_record(Monitor& m, const InputRecord& record) {
    if (m.channel < 0) return;
    // A drawing saver that does not read its input loses it, never us.
    ssize_t ignored = send(m.channel, &record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)ignored;
}

void start_saver(Monitor& m) {
    if (prompting || !savers_wanted) return;
    const Started started = start_drawing_saver(start, m.width, m.height);
    if (started.pid < 0) {
        // No channel or no process to be had (a process limit): a failure
        // like any other, so that the prompt comes after a few.
        saver_failed(m, -1);
        return;
    }
    m.pid = started.pid;
    m.channel = started.channel;
    m.heard_ms = now_ms();
    m.framed = m.silent = false;
    InputRecord hello;
    hello.kind = welcome;
    hello.button = screens[static_cast<size_t>(m.screen)].format;
    hello.keysym = static_cast<uint32_t>(judge.entry_limit());
    // Where the pointer is, so that its first move is not taken for a jump.
    Window ignored_root = 0, ignored_child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, screens[static_cast<size_t>(m.screen)].root, &ignored_root,
                  &ignored_child, &x, &y, &wx, &wy, &mask);
    hello.x = static_cast<int16_t>(std::clamp(x - m.x, 0, m.width - 1));
    hello.y = static_cast<int16_t>(std::clamp(y - m.y, 0, m.height - 1));
    send_record(m, hello);
}

void start_prompt();

// A drawing saver ended (status: its wait status, or -1 when none could be
// started): the screen stays as it is and another starts.
void saver_failed(Monitor& m, int status) {
    const int why = errno;  // when none could be started
    if (m.channel >= 0) close(m.channel);
    m.channel = -1;
    m.pid = -1;
    drop_frames(m);
    if (prompting) return;
    char how[80];
    if (status == -1) {
        std::snprintf(how, sizeof how, "could not be started (%s)", std::strerror(why));
    } else if (m.silent) {
        std::snprintf(how, sizeof how, "was silent for %d s and was killed", silence_ms / 1000);
    } else if (WIFSIGNALED(status)) {
        std::snprintf(how, sizeof how, "was killed by signal %d", WTERMSIG(status));
    } else {
        std::snprintf(how, sizeof how, "ended with exit code %d", WEXITSTATUS(status));
    }
    if (failure_rule.one_more(how)) {
        start_prompt();
        return;
    }
    start_saver(m);
}

// A drawing saver that broke the protocol or fell silent: killed (and
// replaced when it is reaped). Its channel closes at once, so nothing
// queued for it is ever read.
void reject(Monitor& m) {
    if (m.channel >= 0) close(m.channel);
    m.channel = -1;
    if (m.pid > 0) kill(m.pid, SIGKILL);
}

void reap() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        for (Monitor& m : monitors)
            if (m.pid == pid) saver_failed(m, status);
    }
}

void set_cursor(bool visible) {
    if (visible == cursor_visible) return;
    cursor_visible = visible;
    for (const Cover& s : screens)
        if (s.cover != 0) XDefineCursor(display, s.cover, visible ? None : blank_cursor);
}

// The frame buffers of a setup record: exactly the monitor's size, sealed
// against shrinking, as large as they say.
bool take_setup(Monitor& m, const SetupRecord& setup, int fd) {
    struct stat st {};
    const int seals = fcntl(fd, F_GET_SEALS);
    const size_t size = buffer_bytes(setup) * setup.buffers;
    const uint32_t bytes = pixel_bytes(setup.format);
    if (m.buffers != 0 || setup.format != screens[static_cast<size_t>(m.screen)].format ||
        setup.width != static_cast<uint32_t>(m.width) ||
        setup.height != static_cast<uint32_t>(m.height) || setup.stride < bytes * setup.width ||
        setup.stride % 4 != 0 || setup.buffers < buffers_min || setup.buffers > buffers_max ||
        seals < 0 || (seals & F_SEAL_SHRINK) == 0 || fstat(fd, &st) != 0 ||
        static_cast<uint64_t>(st.st_size) < size) {
        return false;
    }
    void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) return false;
    m.frames = static_cast<const uint8_t*>(at);
    m.frames_size = size;
    m.buffers = setup.buffers;
    m.stride = setup.stride;
    if (m.image == nullptr && screens[static_cast<size_t>(m.screen)].drawable) make_picture(m);
    return true;
}

const Monitor* first_on(int screen) {
    for (const Monitor& m : monitors)
        if (m.screen == screen) return &m;
    return nullptr;
}

void store_colours(Cover& s, const uint8_t* words) {
    uint32_t fresh[256];
    std::memcpy(fresh, words, sizeof fresh);
    if (std::memcmp(fresh, s.stored, sizeof fresh) == 0) return;
    std::memcpy(s.stored, fresh, sizeof fresh);
    XColor colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
        colours[i].red = static_cast<unsigned short>(((fresh[i] >> 16) & 0xFF) * 257);
        colours[i].green = static_cast<unsigned short>(((fresh[i] >> 8) & 0xFF) * 257);
        colours[i].blue = static_cast<unsigned short>((fresh[i] & 0xFF) * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(display, s.colours, colours, 256);
}

bool take_frame(Monitor& m, const FrameRecord& f) {
    if (m.frames == nullptr || f.buffer >= m.buffers || f.x + f.width > m.width ||
        f.y + f.height > m.height) {
        return false;
    }
    Cover& s = screens[static_cast<size_t>(m.screen)];
    if (m.image != nullptr) {
        const uint32_t bytes = pixel_bytes(s.format);
        const uint8_t* from = m.frames + (m.frames_size / m.buffers) * f.buffer;
        const size_t row = static_cast<size_t>(f.width) * bytes;
        for (int y = f.y; y < f.y + f.height; ++y) {
            std::memcpy(
                m.image->data + static_cast<size_t>(y) * m.image->bytes_per_line + f.x * bytes,
                from + static_cast<size_t>(y) * m.stride + f.x * bytes, row);
        }
        // An 8-bit screen's one colour map: its first monitor's colours.
        if (s.format == indexed8 && !prompting && &m == first_on(m.screen)) {
            store_colours(s, from + m.stride * static_cast<size_t>(m.height));
        }
        m.shown = true;
        put_picture(m, f.x, f.y, f.width, f.height);
    }
    // Copied: the buffer is the drawing saver's again.
    InputRecord back;
    back.kind = buffer_free;
    back.keysym = f.buffer;
    send_record(m, back);
    m.framed = true;
    return true;
}

void answer_attempt(Monitor& m, const AttemptRecord& a) {
    const std::string entry(a.text, a.length);
    const bool right = judge.attempt(entry, now_ms());
    InputRecord answer;
    answer.kind = verdict;
    answer.character = right ? 1 : 0;
    send_record(m, answer);
    if (right) finish(0);
}

// Reads one record of a drawing saver and acts on it; false when nothing
// more waits.
bool read_channel(Monitor& m, bool lead) {
    alignas(AttemptRecord) char buffer[sizeof(AttemptRecord) + 16];
    int fd = -1;
    const ssize_t n = receive_with_fd(m.channel, buffer, sizeof buffer, &fd);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    bool good = n >= 1;
    const uint8_t kind = good ? static_cast<uint8_t>(buffer[0]) : 0;
    if (good && kind == setup && n == sizeof(SetupRecord) && fd >= 0) {
        SetupRecord r;
        std::memcpy(&r, buffer, sizeof r);
        good = take_setup(m, r, fd);
    } else if (good && kind == frame && n == sizeof(FrameRecord) && fd < 0) {
        FrameRecord r;
        std::memcpy(&r, buffer, sizeof r);
        good = take_frame(m, r);
    } else if (good && n == sizeof(NoteRecord) && fd < 0 &&
               (kind == heartbeat || kind == cursor_shown || kind == cursor_hidden)) {
        if (lead && kind != heartbeat) set_cursor(kind == cursor_shown);
    } else if (good && kind == attempt && n >= 4 &&
               n <= static_cast<ssize_t>(sizeof(AttemptRecord)) && fd < 0) {
        AttemptRecord r;
        std::memcpy(&r, buffer, static_cast<size_t>(n));
        good = r.length <= attempt_max && n == 4 + r.length;
        // Only the lead's dialog is given input; the others' words count for nothing.
        if (good && lead) answer_attempt(m, r);
        std::fill(r.text, r.text + attempt_max, '\0');
        std::memset(buffer, 0, sizeof buffer);
    } else {
        good = false;
    }
    if (fd >= 0) close(fd);
    if (!good) {
        // Closed, or a record we cannot read: it is of no use any more.
        reject(m);
        return false;
    }
    m.heard_ms = now_ms();
    return true;
}

// Kills the drawing savers that have said nothing for too long; answers
// how long until the next could be (-1: none runs).
int watch_silence() {
    const int64_t now = now_ms();
    int64_t next = -1;
    for (Monitor& m : monitors) {
        if (m.channel < 0 || m.pid <= 0) continue;
        const int64_t due = m.heard_ms + (m.framed ? silence_ms : start_grace_ms);
        if (now >= due) {
            m.silent = true;
            reject(m);
            continue;
        }
        if (next < 0 || due - now < next) next = due - now;
    }
    return static_cast<int>(next);
}

// ------------------------------------------------------------ the prompt
void draw_prompt() {
    const Monitor& lead = monitors[0];
    const Window cover = lead_cover();
    const GC gc = screens[0].gc;
    if (cover == 0) return;
    XSetForeground(display, gc, BlackPixel(display, 0));
    XFillRectangle(display, cover, gc, lead.x, lead.y, static_cast<unsigned>(lead.width),
                   static_cast<unsigned>(lead.height));
    XSetForeground(display, gc, WhitePixel(display, 0));
    const std::string stars(typed.size(), '*');
    const std::string lines[] = {"The saver could not be kept running.",
                                 "Type the password and press Enter:", stars + "_", prompt_note};
    const int line_height = font->ascent + font->descent + 4;
    int y = lead.y + lead.height / 2 - 2 * line_height;
    for (const std::string& line : lines) {
        const int width = XTextWidth(font, line.c_str(), static_cast<int>(line.size()));
        XDrawString(display, cover, gc, lead.x + (lead.width - width) / 2, y, line.c_str(),
                    static_cast<int>(line.size()));
        y += line_height;
    }
    XFlush(display);
}

void start_prompt() {
    prompting = true;
    end_children(SIGKILL);
    for (const Cover& s : screens) {
        if (s.cover == 0) continue;
        // Black and white as the screen knows them.
        if (s.colours != 0) {
            XSetWindowColormap(display, s.cover, DefaultColormap(display, &s - screens.data()));
            XInstallColormap(display, DefaultColormap(display, &s - screens.data()));
        }
        XClearWindow(display, s.cover);
    }
    set_cursor(false);
    draw_prompt();
}

void prompt_key(XKeyEvent& event) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof text, &sym, nullptr);
    if (sym == XK_Return || sym == XK_KP_Enter) {
        const bool right = judge.attempt(typed, now_ms());
        std::fill(typed.begin(), typed.end(), '\0');
        typed.clear();
        if (right) finish(0);
        prompt_note = "Wrong password";
    } else if (sym == XK_BackSpace) {
        if (!typed.empty()) typed.pop_back();
    } else if (sym == XK_Escape) {
        typed.clear();
    } else if (n == 1 && text[0] >= 32 && text[0] < 127 && typed.size() < attempt_max) {
        typed += text[0];
        prompt_note.clear();
    }
    draw_prompt();
}

// ------------------------------------------------------------ X events
int16_t coordinate(int value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

void send_input(InputRecord record, bool key_or_button) {
    if (prompting || monitors.empty()) return;
    // After a wrong entry, no key or click until the next may be judged.
    if (key_or_button && judge.waiting(now_ms())) return;
    send_record(monitors[0], record);
}

void forward_key(XKeyEvent& event) {
    InputRecord record;
    record.kind = event.type == KeyPress ? key_down : key_up;
    record.keysym = static_cast<uint32_t>(XLookupKeysym(&event, 0));
    record.state = static_cast<uint16_t>(event.state);
    if (event.type == KeyPress) {
        char text[8] = {};
        KeySym ignored;
        if (XLookupString(&event, text, sizeof text, &ignored, nullptr) == 1) {
            record.character = static_cast<uint8_t>(text[0]);
        }
    }
    send_input(record, true);
}

void layout();

// A cover of another client's making (destroyed, reparented): a new one,
// and the grabs on it at once.
void make_cover(Cover& s) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(display, &s - screens.data());
    a.cursor = cursor_visible ? None : blank_cursor;
    a.event_mask = cover_events;
    a.colormap = s.colours != 0 && !prompting ? s.colours : CopyFromParent;
    s.cover = XCreateWindow(
        display, s.root, 0, 0, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), 0,
        CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask | CWColormap, &a);
    XStoreName(display, s.cover, cover_title);
    if (have_shape) XShapeSelectInput(display, s.cover, ShapeNotifyMask);
    XMapRaised(display, s.cover);
    // No window manager installs the map of an override-redirect window.
    if (s.colours != 0 && !prompting) XInstallColormap(display, s.colours);
}

void replace_cover(Cover& s) {
    if (s.cover != 0) XDestroyWindow(display, s.cover);
    make_cover(s);
    if (&s == &screens[0]) {
        XSetInputFocus(display, s.cover, RevertToParent, CurrentTime);
        try_grabs(true);
    }
    for (Monitor& m : monitors)
        if (m.screen == &s - screens.data()) put_picture(m, 0, 0, m.width, m.height);
    if (prompting) draw_prompt();
}

void handle(XEvent& event) {
    // Nothing another client makes up counts: no key, no focus, no map.
    if (event.xany.send_event) return;
    if (have_randr && (event.type == randr_event_base + RRScreenChangeNotify ||
                       event.type == randr_event_base + RRNotify)) {
        XRRUpdateConfiguration(&event);
        layout();
        return;
    }
    if (have_shape && event.type == shape_event_base + ShapeNotify) {
        // Reshaped by someone: whole again.
        const Window w = reinterpret_cast<XShapeEvent&>(event).window;
        if (screen_of_cover(w) != nullptr) {
            for (int kind : {ShapeBounding, ShapeClip, ShapeInput})
                XShapeCombineMask(display, w, kind, 0, 0, None, ShapeSet);
        }
        return;
    }
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            if (prompting) {
                if (event.type == KeyPress && !judge.waiting(now_ms())) prompt_key(event.xkey);
            } else {
                forward_key(event.xkey);
            }
            break;
        case ButtonPress:
        case ButtonRelease: {
            if (monitors.empty()) break;
            InputRecord record;
            record.kind = event.type == ButtonPress ? button_down : button_up;
            record.button = static_cast<uint8_t>(event.xbutton.button);
            record.x = coordinate(event.xbutton.x - monitors[0].x);
            record.y = coordinate(event.xbutton.y - monitors[0].y);
            send_input(record, true);
            break;
        }
        case MotionNotify: {
            if (monitors.empty()) break;
            InputRecord record;
            record.kind = motion;
            record.x = coordinate(event.xmotion.x - monitors[0].x);
            record.y = coordinate(event.xmotion.y - monitors[0].y);
            send_input(record, false);
            break;
        }
        case UnmapNotify:
            // Ours, unmapped by someone: back at once, and the grabs with it
            // (an unmapped window loses them).
            if (screen_of_cover(event.xunmap.window) != nullptr) {
                XMapRaised(display, event.xunmap.window);
                try_grabs(true);
            }
            break;
        case DestroyNotify:
            if (Cover* s = screen_of_cover(event.xdestroywindow.window)) {
                s->cover = 0;
                replace_cover(*s);
            }
            break;
        case ReparentNotify:
            if (Cover* s = screen_of_cover(event.xreparent.window);
                s != nullptr && event.xreparent.parent != s->root) {
                replace_cover(*s);
            }
            break;
        case MapNotify:
            if (screen_of_cover(event.xmap.window) == nullptr) {
                raise_covers();
                try_grabs(true);
            }
            break;
        case ConfigureNotify: {
            const XConfigureEvent& c = event.xconfigure;
            if (Cover* s = screen_of_cover(c.window)) {
                // Moved or resized by someone: put back.
                if (c.x != 0 || c.y != 0 || c.width != s->width || c.height != s->height ||
                    c.border_width != 0) {
                    XMoveResizeWindow(display, s->cover, 0, 0, static_cast<unsigned>(s->width),
                                      static_cast<unsigned>(s->height));
                    XSetWindowBorderWidth(display, s->cover, 0);
                }
                XRaiseWindow(display, s->cover);
                break;
            }
            for (const Cover& s : screens) {
                if (c.window == s.root) {
                    layout();
                    return;
                }
            }
            raise_covers();
            try_grabs(true);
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
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            const Cover* s = screen_of_cover(e.window);
            if (s == nullptr) break;
            if (prompting) {
                if (s == &screens[0] && e.count == 0) draw_prompt();
                break;
            }
            for (Monitor& m : monitors) {
                if (&screens[static_cast<size_t>(m.screen)] != s) continue;
                put_picture(m, e.x - m.x, e.y - m.y, e.width, e.height);
            }
            break;
        }
        default:
            break;
    }
}

// ------------------------------------------------------------ monitors
// Covers the size of every root, a drawing saver per monitor: a new monitor
// gets one, a removed one's ends, a resized one's is replaced.
void layout() {
    for (Cover& s : screens) {
        Window ignored_root;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, s.root, &ignored_root, &x, &y, &width, &height, &border, &depth);
        const bool resized =
            static_cast<int>(width) != s.width || static_cast<int>(height) != s.height;
        s.width = static_cast<int>(width);
        s.height = static_cast<int>(height);
        if (s.cover == 0) {
            make_cover(s);
        } else if (resized) {
            XMoveResizeWindow(display, s.cover, 0, 0, width, height);
        }
    }
    std::vector<Monitor> kept;
    for (int number = 0; number < static_cast<int>(screens.size()); ++number) {
        for (const zl::x11::MonitorRect& r : zl::x11::monitor_list(display, number)) {
            Monitor fresh;
            fresh.screen = number;
            fresh.x = r.x;
            fresh.y = r.y;
            fresh.width = r.width;
            fresh.height = r.height;
            for (Monitor& m : monitors) {
                if (m.screen == number && m.x == r.x && m.y == r.y && m.width == r.width &&
                    m.height == r.height && m.width != 0) {
                    fresh = m;
                    m.width = 0;  // taken
                    break;
                }
            }
            kept.push_back(fresh);
        }
    }
    for (Monitor& m : monitors) {
        if (m.width != 0) {
            // Gone (or resized: its new size is a new monitor).
            reject(m);
            drop_picture(m);
        }
    }
    const bool changed = kept.size() != monitors.size() ||
                         std::any_of(monitors.begin(), monitors.end(),
                                     [](const Monitor& m) { return m.width != 0; });
    monitors = kept;
    if (changed) {
        // What a removed or moved monitor showed goes.
        for (const Cover& s : screens)
            if (s.cover != 0) XClearWindow(display, s.cover);
        for (Monitor& m : monitors) put_picture(m, 0, 0, m.width, m.height);
    }
    for (Monitor& m : monitors)
        if (m.pid <= 0 && m.channel < 0) start_saver(m);
    if (prompting) draw_prompt();
}

}  // namespace

int main(int argc, char** argv) {
    if (const int refused = take_start(argc, argv, "zephlume-guardian", judge, start))
        return refused;
    // Everything that could fail, before the screen is taken.
    if (!signals.catch_signals()) return 1;

    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        say("cannot open the X display");
        return 1;
    }
    set_cloexec(ConnectionNumber(display));
    XSetIOErrorHandler(lost_display);
    XSetErrorHandler(note_x_error);
    font = XLoadQueryFont(display, "fixed");
    if (font == nullptr) font = XLoadQueryFont(display, "cursor");
    if (font == nullptr) {
        say("cannot load the X font \"fixed\"");
        return 1;
    }
    const Window first_root = RootWindow(display, 0);
    const char no_bits[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(display, first_root, no_bits, 1, 1);
    XColor none{};
    blank_cursor = XCreatePixmapCursor(display, empty, empty, &none, &none, 0, 0);
    XFreePixmap(display, empty);
    int major = 0, minor = 0, error_base = 0;
    Bool pixmaps = False;
    have_shm = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
    have_randr = XRRQueryExtension(display, &randr_event_base, &error_base) == True;
    have_shape = XShapeQueryExtension(display, &shape_event_base, &error_base) == True;

    // Take the screen: every X screen of the display.
    for (int i = 0; i < ScreenCount(display); ++i) {
        Cover s;
        s.root = RootWindow(display, i);
        s.gc = XCreateGC(display, s.root, 0, nullptr);
        XSetFont(display, s.gc, font->fid);
        // The pictures in the screen's own pixels: 0x00RRGGBB words on a
        // 24-bit TrueColor screen, colour numbers of a map of our own on an
        // 8-bit PseudoColor one; any other stays black.
        const Visual* visual = DefaultVisual(display, i);
        if (visual->c_class == TrueColor && DefaultDepth(display, i) == 24 &&
            visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
            visual->blue_mask == 0xFF) {
            s.drawable = true;
        } else if (visual->c_class == PseudoColor && DefaultDepth(display, i) == 8) {
            s.format = indexed8;
            s.colours = XCreateColormap(display, s.root, DefaultVisual(display, i), AllocAll);
            s.drawable = true;
        } else {
            std::fprintf(stderr,
                         "zephlume: X screen %d is neither 24-bit TrueColor nor 8-bit "
                         "PseudoColor: it stays black\n",
                         i);
        }
        screens.push_back(s);
        XSelectInput(display, s.root, SubstructureNotifyMask | StructureNotifyMask);
        if (have_randr) {
            XRRSelectInput(
                display, s.root,
                RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        }
    }
    layout();
    XSync(display, False);
    XSetInputFocus(display, lead_cover(), RevertToParent, CurrentTime);
    try_grabs(false);
    XSync(display, False);
    savers_wanted = true;
    for (Monitor& m : monitors) start_saver(m);

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        if (ms_until_retry() == 0) try_grabs(false);
        XFlush(display);

        std::vector<pollfd> watched{{ConnectionNumber(display), POLLIN, 0},
                                    {signals.fd(), POLLIN, 0}};
        for (const Monitor& m : monitors)
            if (m.channel >= 0) watched.push_back({m.channel, POLLIN, 0});
        int timeout = ms_until_retry();
        const int silence = watch_silence();
        if (silence >= 0 && (timeout < 0 || silence < timeout)) timeout = silence;
        const int wrong = judge.ms_until_judged(now_ms());
        if (wrong > 0 && (timeout < 0 || wrong < timeout)) timeout = wrong;
        if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) {
            say("cannot wait for input");
            // Never an end without the password: the screen stays held.
            const timespec pause{0, 10000000};
            nanosleep(&pause, nullptr);
        }
        // Messages first: a drawing saver's last word comes before its end.
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            for (size_t k = 0; k < monitors.size(); ++k) {
                if (monitors[k].channel != watched[i].fd) continue;
                // A few records at a time, so that one busy drawing saver
                // cannot keep the others (or the X events) waiting.
                for (int r = 0;
                     r < 8 && monitors[k].channel >= 0 && read_channel(monitors[k], k == 0); ++r) {
                }
                break;
            }
        }
        if (watched[1].revents & POLLIN) {
            const int end = signals.take_ending();
            reap();
            // Ended from outside (a saver daemon's SIGTERM): as the saver
            // itself ends on it, by the signal.
            if (end != 0) finish(0, end);
        }
    }
}
