// zephlume-guardian-wayland: holds a Wayland session for a password-protected
// saver, through the compositor's session lock (ext-session-lock-v1).
//
// Once the compositor says `locked`, it shows only this program's lock
// surfaces (one per output, also for outputs that come while locked) and
// sends it all input; if this program dies, whatever kills it, the session
// stays locked (a new locker may take it over). So here, unlike on X, the
// guardian's own death fails closed. It starts one drawing saver (the whole
// program, with no display connection: protocol.h) per output, shows the
// frames they write into shared memory (a wl_shm pool over the drawing
// saver's own memfd, so nothing is copied), sends the lead (the first
// output's) the keys and pointer of its own seat as the X11 guardian's
// records, and judges the password typed into the lead's dialog itself.
// Only the right password unlocks (unlock_and_destroy); SIGTERM (a session
// manager ending it) unlocks too, as the X11 guardian lets go on it.
//
// A drawing saver that ends, sends what it should not or stays silent for 3 s
// is replaced; after five such ends within a minute the guardian draws a
// minimal prompt of its own on the first output and reads the password
// there.
//
// If the compositor answers `finished` before `locked` (another locker holds
// the session), it ends with one line and exit code 5, having shown nothing.
//
// Started by zephlume itself, as the X11 guardian is:
//   zephlume-guardian-wayland LOCK_FD PASSWORD_FD SAVER [ARGUMENT...]
// and starts SAVER --guarded FD:WxH ARGUMENT... per output.
//
// The password's judge (judge.h), the channel's file passing (fd_passing.h)
// and the supervision of the drawing savers (supervision.h: their start,
// the failure rule, the signals) are the X11 guardian's own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ext-session-lock-v1-client-protocol.h"
#include "platform/guardian/fd_passing.h"
#include "platform/guardian/judge.h"
#include "platform/guardian/protocol.h"
#include "platform/guardian/supervision.h"

namespace {

namespace guard = w16::guard;
using guard::InputRecord;
using guard::now_ms;
using guard::say;
using guard::set_cloexec;

constexpr int exit_refused = 5;

// ------------------------------------------------------------ state
struct Output;

struct Saver {
    pid_t pid = -1;
    int channel = -1;
    int64_t last_heard = 0;
    // Its frames: the memfd's buffers as wl_buffers.
    wl_shm_pool* pool = nullptr;
    std::vector<wl_buffer*> buffers;
    std::vector<bool> held;  // the guardian's until given back
    std::vector<bool> busy;  // the compositor's until released
    int current = -1;
    int width = 0, height = 0;
};

struct BufferTag {
    Output* output;
    int index;
};

struct Output {
    uint32_t name = 0;
    wl_output* output = nullptr;
    wl_surface* surface = nullptr;
    ext_session_lock_surface_v1* lock_surface = nullptr;
    int width = 0, height = 0;  // as configured
    bool configured = false;
    Saver saver;
    std::vector<std::unique_ptr<BufferTag>> tags;
    // The black (or prompt) picture shown before any frame and when
    // prompting: our own shared memory.
    wl_buffer* own = nullptr;
    uint32_t* own_pixels = nullptr;
    size_t own_size = 0;
    bool own_busy = false;
};

wl_display* display = nullptr;
wl_registry* registry = nullptr;
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
wl_seat* seat = nullptr;
wl_keyboard* keyboard = nullptr;
wl_pointer* pointer = nullptr;
ext_session_lock_manager_v1* lock_manager = nullptr;
ext_session_lock_v1* lock = nullptr;
bool locked = false;
std::vector<std::unique_ptr<Output>> outputs;  // outputs[0]: the lead's

xkb_context* xkb = nullptr;
xkb_keymap* keymap = nullptr;
xkb_state* key_state = nullptr;
Output* pointer_on = nullptr;
wl_fixed_t pointer_x = 0, pointer_y = 0;  // on pointer_on

guard::Judge judge;
guard::Start start;
guard::SignalPipe signals;
guard::FailureRule failure_rule;

// ------------------------------------------------------------ the password
// While a wrong entry's wait runs, no key or button goes to the dialog.
bool judging_paused() {
    return judge.waiting(now_ms());
}

// ------------------------------------------------------------ the end
void end_savers(int signal_number) {
    for (auto& o : outputs) {
        if (o->saver.pid > 0) kill(o->saver.pid, signal_number);
    }
}

void drop_frames(struct Saver& s);

// Every object of ours on the connection, given back before it closes.
void release_all() {
    for (auto& o : outputs) {
        drop_frames(o->saver);
        if (o->saver.channel >= 0) close(o->saver.channel);
        o->saver.channel = -1;
        if (o->own != nullptr) wl_buffer_destroy(o->own);
        if (o->own_pixels != nullptr) munmap(o->own_pixels, o->own_size);
        o->own = nullptr;
        o->own_pixels = nullptr;
        if (o->lock_surface != nullptr) ext_session_lock_surface_v1_destroy(o->lock_surface);
        if (o->surface != nullptr) wl_surface_destroy(o->surface);
        wl_output_release(o->output);
        o->lock_surface = nullptr;
        o->surface = nullptr;
    }
    if (keyboard != nullptr) wl_keyboard_release(keyboard);
    if (pointer != nullptr) wl_pointer_release(pointer);
    if (seat != nullptr) wl_seat_release(seat);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (lock_manager != nullptr) ext_session_lock_manager_v1_destroy(lock_manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    keyboard = nullptr;
    pointer = nullptr;
    seat = nullptr;
    shm = nullptr;
    compositor = nullptr;
    lock_manager = nullptr;
    registry = nullptr;
    if (key_state != nullptr) xkb_state_unref(key_state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (xkb != nullptr) xkb_context_unref(xkb);
    key_state = nullptr;
    keymap = nullptr;
    xkb = nullptr;
}

// Unlocks and ends. Ended by a signal (`by_signal` not 0), it then ends by
// that signal itself, so that its parent sees it was terminated.
[[noreturn]] void finish(int code, int by_signal = 0) {
    judge.forget();
    if (lock != nullptr && locked) {
        ext_session_lock_v1_unlock_and_destroy(lock);
        wl_display_roundtrip(display);
    } else if (lock != nullptr) {
        ext_session_lock_v1_destroy(lock);  // not locked yet: nothing to unlock
    }
    lock = nullptr;
    if (display != nullptr) {
        release_all();
        wl_display_disconnect(display);
    }
    if (start.lock_fd >= 0) close(start.lock_fd);
    end_savers(SIGTERM);
    std::vector<pid_t*> pids;
    for (auto& o : outputs) pids.push_back(&o->saver.pid);
    guard::wait_then_kill(pids);
    if (by_signal != 0) guard::raise_again(by_signal);
    std::exit(code);
}

// ------------------------------------------------------------ our own pictures
bool prompting = false;
std::string typed;
bool prompt_wrong = false;
bool prompt_dirty = false;

void draw_own(Output& o);

bool make_own_buffer(Output& o) {
    if (o.own != nullptr) {
        wl_buffer_destroy(o.own);
        munmap(o.own_pixels, o.own_size);
        o.own = nullptr;
    }
    const int stride = o.width * 4;
    o.own_size = static_cast<size_t>(stride) * static_cast<size_t>(o.height);
    const int fd = memfd_create("zephlume-guardian", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(o.own_size)) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    void* pixels = mmap(nullptr, o.own_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    o.own_pixels = static_cast<uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(o.own_size));
    o.own = wl_shm_pool_create_buffer(pool, 0, o.width, o.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener{
        [](void* data, wl_buffer*) { static_cast<Output*>(data)->own_busy = false; }};
    wl_buffer_add_listener(o.own, &listener, &o);
    return true;
}

void show_own(Output& o) {
    if (!o.configured || o.own == nullptr) return;
    wl_surface_attach(o.surface, o.own, 0, 0);
    wl_surface_damage_buffer(o.surface, 0, 0, o.width, o.height);
    wl_surface_commit(o.surface);
    o.own_busy = true;
}

void fill(Output& o, int left, int top, int width, int height, uint32_t colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, o.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, o.width); ++x)
            o.own_pixels[static_cast<size_t>(y) * static_cast<size_t>(o.width) +
                         static_cast<size_t>(x)] = colour;
}

// Black; on the lead while prompting, the prompt: no text (this program
// loads no font), a white field with a square per typed character, and a
// red bar under it after a wrong entry.
void draw_own(Output& o) {
    if (o.own_pixels == nullptr) return;
    std::fill(o.own_pixels, o.own_pixels + o.own_size / 4, 0u);
    if (!prompting || &o != outputs[0].get()) return;
    const int width = std::min(o.width - 20, 420), height = 40;
    const int left = (o.width - width) / 2, top = (o.height - height) / 2;
    fill(o, left, top, width, height, 0xffffff);
    fill(o, left + 2, top + 2, width - 4, height - 4, 0x000000);
    const int shown = std::min(static_cast<int>(typed.size()), (width - 12) / 16);
    for (int i = 0; i < shown; ++i) fill(o, left + 8 + i * 16, top + 12, 12, 16, 0xffffff);
    if (prompt_wrong) fill(o, left, top + height + 8, width, 6, 0xff0000);
}

// ------------------------------------------------------------ drawing savers
void saver_failed(Output& o, const char* how);

void drop_frames(Saver& s) {
    for (wl_buffer* b : s.buffers) wl_buffer_destroy(b);
    s.buffers.clear();
    s.held.clear();
    s.busy.clear();
    if (s.pool != nullptr) wl_shm_pool_destroy(s.pool);
    s.pool = nullptr;
    s.current = -1;
}

void close_saver(Output& o, int signal_number) {
    Saver& s = o.saver;
    if (s.channel >= 0) close(s.channel);
    s.channel = -1;
    if (s.pid > 0 && signal_number != 0) kill(s.pid, signal_number);
    // Black until the next drawing saver's first frame.
    o.tags.clear();
    drop_frames(s);
    show_own(o);
}

void send_record(Output& o, const InputRecord& record) {
    if (o.saver.channel < 0) return;
    ssize_t ignored = send(o.saver.channel, &record, sizeof record, MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)ignored;
}

void start_saver(Output& o) {
    if (prompting || !o.configured || o.saver.pid > 0) return;
    // No display of its own: it draws only through the channel.
    const guard::Started started = guard::start_drawing_saver(
        start, o.width, o.height, {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"});
    if (started.pid < 0) {
        saver_failed(o, "could not be started");
        return;
    }
    o.saver.pid = started.pid;
    o.saver.channel = started.channel;
    o.saver.last_heard = now_ms();
    o.saver.width = o.width;
    o.saver.height = o.height;
    InputRecord hello;
    hello.kind = guard::welcome;
    hello.keysym = static_cast<uint32_t>(judge.entry_limit());
    hello.button = guard::xrgb8888;
    if (pointer_on == &o) {
        hello.x = static_cast<int16_t>(std::clamp(wl_fixed_to_int(pointer_x), 0, o.width - 1));
        hello.y = static_cast<int16_t>(std::clamp(wl_fixed_to_int(pointer_y), 0, o.height - 1));
    }
    send_record(o, hello);
}

void start_prompt() {
    prompting = true;
    for (auto& o : outputs) close_saver(*o, SIGKILL);
    for (auto& o : outputs) {
        draw_own(*o);
        show_own(*o);
    }
}

// A drawing saver is of no more use (`how` says why): another is started,
// or after too many the prompt.
void saver_failed(Output& o, const char* how) {
    close_saver(o, SIGKILL);
    if (prompting) return;
    if (failure_rule.one_more(how)) {
        start_prompt();
        return;
    }
    // Its process is reaped later; the new one starts now.
    o.saver.pid = -1;
    start_saver(o);
}

void reap() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        for (auto& o : outputs) {
            if (o->saver.pid != pid) continue;
            char how[64];
            if (WIFSIGNALED(status)) {
                std::snprintf(how, sizeof how, "was killed by signal %d", WTERMSIG(status));
            } else {
                std::snprintf(how, sizeof how, "ended with exit code %d", WEXITSTATUS(status));
            }
            o->saver.pid = -1;
            saver_failed(*o, how);
        }
    }
}

void on_buffer_release(void* data, wl_buffer*) {
    BufferTag* tag = static_cast<BufferTag*>(data);
    Saver& s = tag->output->saver;
    const auto i = static_cast<size_t>(tag->index);
    if (i >= s.busy.size()) return;
    s.busy[i] = false;
    if (tag->index != s.current && s.held[i]) {
        s.held[i] = false;
        InputRecord back;
        back.kind = guard::buffer_free;
        back.keysym = static_cast<uint32_t>(tag->index);
        send_record(*tag->output, back);
    }
}

// The setup: its memfd, checked, becomes a pool of its buffers.
bool take_setup(Output& o, const guard::SetupRecord& setup, int fd) {
    Saver& s = o.saver;
    if (fd < 0 || s.pool != nullptr) return false;
    const uint64_t one = guard::buffer_bytes(setup);
    const uint64_t size = one * setup.buffers;
    struct stat st {};
    const int seals = fcntl(fd, F_GET_SEALS);
    const bool sound =
        setup.format == guard::xrgb8888 && setup.buffers >= guard::buffers_min &&
        setup.buffers <= guard::buffers_max && setup.width == static_cast<uint32_t>(s.width) &&
        setup.height == static_cast<uint32_t>(s.height) && setup.stride >= 4 * setup.width &&
        setup.stride % 4 == 0 && size <= 0x7fffffff && seals >= 0 && (seals & F_SEAL_SHRINK) != 0 &&
        fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= size;
    if (!sound) {
        close(fd);
        return false;
    }
    s.pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    close(fd);
    static const wl_buffer_listener listener{on_buffer_release};
    for (int i = 0; i < setup.buffers; ++i) {
        wl_buffer* b = wl_shm_pool_create_buffer(
            s.pool, static_cast<int32_t>(one * static_cast<uint64_t>(i)), s.width, s.height,
            static_cast<int32_t>(setup.stride), WL_SHM_FORMAT_XRGB8888);
        o.tags.push_back(std::make_unique<BufferTag>(BufferTag{&o, i}));
        wl_buffer_add_listener(b, &listener, o.tags.back().get());
        s.buffers.push_back(b);
    }
    s.held.assign(s.buffers.size(), false);
    s.busy.assign(s.buffers.size(), false);
    return true;
}

bool take_frame(Output& o, const guard::FrameRecord& frame) {
    Saver& s = o.saver;
    const size_t i = frame.buffer;
    if (i >= s.buffers.size() || s.held[i]) return false;
    if (o.width != s.width || o.height != s.height) return true;  // replaced soon
    const int previous = s.current;
    s.held[i] = true;
    s.busy[i] = true;
    s.current = static_cast<int>(i);
    wl_surface_attach(o.surface, s.buffers[i], 0, 0);
    wl_surface_damage_buffer(o.surface, frame.x, frame.y, frame.width, frame.height);
    wl_surface_commit(o.surface);
    if (previous >= 0 && previous != s.current && !s.busy[static_cast<size_t>(previous)]) {
        s.held[static_cast<size_t>(previous)] = false;
        InputRecord back;
        back.kind = guard::buffer_free;
        back.keysym = static_cast<uint32_t>(previous);
        send_record(o, back);
    }
    return true;
}

enum class Channel { fine, closed, broken };

// Reads every record that waits from a drawing saver.
Channel read_channel(Output& o) {
    Saver& s = o.saver;
    for (;;) {
        if (s.channel < 0) return Channel::closed;
        alignas(8) uint8_t raw[sizeof(guard::AttemptRecord)] = {};
        int fd = -1;
        const ssize_t n = guard::receive_with_fd(s.channel, raw, sizeof raw, &fd);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Channel::fine;
        if (n <= 0 || n > static_cast<ssize_t>(sizeof raw)) {
            if (fd >= 0) close(fd);
            return n <= 0 ? Channel::closed : Channel::broken;
        }
        s.last_heard = now_ms();
        const bool lead = &o == outputs[0].get();
        bool fine = true;
        switch (raw[0]) {
            case guard::setup: {
                guard::SetupRecord setup;
                std::memcpy(&setup, raw, sizeof setup);
                fine = n == sizeof setup && take_setup(o, setup, fd);
                fd = -1;
                break;
            }
            case guard::frame: {
                guard::FrameRecord frame;
                std::memcpy(&frame, raw, sizeof frame);
                fine = n == sizeof frame && take_frame(o, frame);
                break;
            }
            case guard::heartbeat:
            case guard::cursor_shown:
            case guard::cursor_hidden:
                fine = n == sizeof(guard::NoteRecord);
                break;
            case guard::attempt: {
                uint16_t length = 0;
                std::memcpy(&length, raw + 2, sizeof length);
                fine = lead && n >= 4 && length <= guard::attempt_max && n == 4 + length;
                if (!fine) break;
                std::string typed_there(reinterpret_cast<const char*>(raw) + 4, length);
                const bool right = judge.attempt(typed_there, now_ms());
                std::fill(typed_there.begin(), typed_there.end(), '\0');
                std::memset(raw, 0, sizeof raw);
                InputRecord verdict;
                verdict.kind = guard::verdict;
                verdict.character = right ? 1 : 0;
                send_record(o, verdict);
                if (right) finish(0);
                break;
            }
            default:
                fine = false;
        }
        if (fd >= 0) close(fd);
        if (!fine) return Channel::broken;
    }
}

// ------------------------------------------------------------ outputs
void on_configure(void* data, ext_session_lock_surface_v1* surface, uint32_t serial, uint32_t width,
                  uint32_t height) {
    Output& o = *static_cast<Output*>(data);
    ext_session_lock_surface_v1_ack_configure(surface, serial);
    const bool resized =
        !o.configured || static_cast<int>(width) != o.width || static_cast<int>(height) != o.height;
    o.configured = true;
    if (!resized) {
        wl_surface_commit(o.surface);
        return;
    }
    o.width = static_cast<int>(std::max(1u, std::min(width, 16384u)));
    o.height = static_cast<int>(std::max(1u, std::min(height, 16384u)));
    if (!make_own_buffer(o)) {
        say("cannot make a picture buffer");
        // The session stays locked by the compositor: nothing shown is
        // still nothing of the desktop.
        finish(1);
    }
    draw_own(o);
    show_own(o);
    // A drawing saver of another size is replaced by one of this size.
    if (o.saver.pid > 0) {
        close_saver(o, SIGKILL);
        o.saver.pid = -1;
    }
    start_saver(o);
}

void cover(Output& o) {
    if (lock == nullptr || o.surface != nullptr) return;
    o.surface = wl_compositor_create_surface(compositor);
    o.lock_surface = ext_session_lock_v1_get_lock_surface(lock, o.surface, o.output);
    static const ext_session_lock_surface_v1_listener listener{on_configure};
    ext_session_lock_surface_v1_add_listener(o.lock_surface, &listener, &o);
}

void remove_output(uint32_t name) {
    for (auto it = outputs.begin(); it != outputs.end(); ++it) {
        Output& o = **it;
        if (o.name != name) continue;
        close_saver(o, SIGKILL);
        // Reaped later by pid: forgotten here.
        if (o.lock_surface != nullptr) ext_session_lock_surface_v1_destroy(o.lock_surface);
        if (o.surface != nullptr) wl_surface_destroy(o.surface);
        if (o.own != nullptr) {
            wl_buffer_destroy(o.own);
            munmap(o.own_pixels, o.own_size);
        }
        wl_output_release(o.output);
        if (pointer_on == &o) pointer_on = nullptr;
        outputs.erase(it);
        return;
    }
}

// ------------------------------------------------------------ input
uint16_t x_state() {
    // The X modifier mask: Shift, Lock, Control, Mod1 to Mod5 are bits 0 to 7.
    static const char* const names[] = {"Shift", "Lock", "Control", "Mod1",
                                        "Mod2",  "Mod3", "Mod4",    "Mod5"};
    uint16_t mask = 0;
    if (key_state == nullptr) return 0;
    for (int i = 0; i < 8; ++i) {
        if (xkb_state_mod_name_is_active(key_state, names[i], XKB_STATE_MODS_EFFECTIVE) > 0)
            mask = static_cast<uint16_t>(mask | (1u << i));
    }
    return mask;
}

void prompt_key(xkb_keysym_t sym, uint32_t typed_char) {
    if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) {
        const bool right = judge.attempt(typed, now_ms());
        std::fill(typed.begin(), typed.end(), '\0');
        typed.clear();
        if (right) finish(0);
        prompt_wrong = true;
    } else if (sym == XKB_KEY_BackSpace) {
        if (!typed.empty()) typed.pop_back();
    } else if (sym == XKB_KEY_Escape) {
        typed.clear();
    } else if (typed_char >= 32 && typed_char < 127 && typed.size() < 256) {
        typed += static_cast<char>(typed_char);
        prompt_wrong = false;
    }
    // Drawn once the compositor no longer reads the buffer.
    prompt_dirty = true;
}

void on_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
    if (key_state == nullptr || outputs.empty()) return;
    const xkb_keycode_t code = key + 8;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(key_state, code);
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, 0, &syms);
    const xkb_keysym_t base = count > 0 ? syms[0] : XKB_KEY_NoSymbol;
    const uint32_t character = xkb_state_key_get_utf32(key_state, code);
    const bool down = pressed == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (prompting) {
        if (down) prompt_key(xkb_state_key_get_one_sym(key_state, code), character);
        return;
    }
    if (judging_paused()) return;
    InputRecord record;
    record.kind = down ? guard::key_down : guard::key_up;
    record.keysym = base;
    record.state = x_state();
    if (down && character > 0 && character < 256)
        record.character = static_cast<uint8_t>(character);
    send_record(*outputs[0], record);
}

void on_keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* made =
        xkb_keymap_new_from_string(xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                   XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (made == nullptr) return;
    if (key_state != nullptr) xkb_state_unref(key_state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    keymap = made;
    key_state = xkb_state_new(keymap);
}

void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                  uint32_t locked_mods, uint32_t group) {
    if (key_state != nullptr)
        xkb_state_update_mask(key_state, depressed, latched, locked_mods, 0, 0, group);
}

const wl_keyboard_listener keyboard_listener{
    on_keymap,
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    on_key,
    on_modifiers,
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

int16_t coordinate(wl_fixed_t value) {
    const int v = wl_fixed_to_int(value);
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

void pointer_to_lead(uint8_t kind, uint8_t button, wl_fixed_t x, wl_fixed_t y) {
    if (prompting || judging_paused() || outputs.empty()) return;
    InputRecord record;
    record.kind = kind;
    record.button = button;
    record.x = coordinate(x);
    record.y = coordinate(y);
    send_record(*outputs[0], record);
}

void on_enter(void*, wl_pointer* p, uint32_t serial, wl_surface* surface, wl_fixed_t x,
              wl_fixed_t y) {
    // No pointer is shown over the lock.
    wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
    pointer_on = nullptr;
    for (auto& o : outputs)
        if (o->surface == surface) pointer_on = o.get();
    pointer_x = x;
    pointer_y = y;
    pointer_to_lead(guard::motion, 0, x, y);
}

void on_motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    pointer_x = x;
    pointer_y = y;
    pointer_to_lead(guard::motion, 0, x, y);
}

void on_button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    // Linux's BTN_LEFT, BTN_RIGHT, BTN_MIDDLE as X's buttons 1, 3, 2.
    const uint8_t number = button == 0x110 ? 1 : button == 0x111 ? 3 : button == 0x112 ? 2 : 0;
    if (number == 0) return;
    pointer_to_lead(
        state == WL_POINTER_BUTTON_STATE_PRESSED ? guard::button_down : guard::button_up, number,
        pointer_x, pointer_y);
}

const wl_pointer_listener pointer_listener{
    on_enter,
    [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    on_motion,
    on_button,
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

void on_capabilities(void*, wl_seat* s, uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && keyboard == nullptr) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, nullptr);
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && pointer == nullptr) {
        pointer = wl_seat_get_pointer(s);
        wl_pointer_add_listener(pointer, &pointer_listener, nullptr);
    }
}

const wl_seat_listener seat_listener{on_capabilities, [](void*, wl_seat*, const char*) {}};

// ------------------------------------------------------------ the registry
void on_global(void*, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
        seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(seat, &seat_listener, nullptr);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<Output>();
        o->name = name;
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
        outputs.push_back(std::move(o));
        cover(*outputs.back());
    } else if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0) {
        lock_manager = static_cast<ext_session_lock_manager_v1*>(
            wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1));
    }
}

void on_global_remove(void*, wl_registry*, uint32_t name) {
    remove_output(name);
}

const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_locked(void*, ext_session_lock_v1*) {
    locked = true;
}

void on_finished(void*, ext_session_lock_v1*) {
    if (!locked) {
        say("the compositor refused the session lock (another screen locker holds it)");
        end_savers(SIGKILL);
        std::_Exit(exit_refused);
    }
    // Taken from us while locked (the compositor decided to end the lock):
    // nothing is ours to guard any more, and nothing to unlock.
    locked = false;
    ext_session_lock_v1_destroy(lock);
    lock = nullptr;
    say("the compositor ended the session lock");
    finish(1);
}

const ext_session_lock_v1_listener lock_listener{on_locked, on_finished};

}  // namespace

int main(int argc, char** argv) {
    if (const int refused =
            guard::take_start(argc, argv, "zephlume-guardian-wayland", judge, start))
        return refused;
    if (!signals.catch_signals()) return 1;

    xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    display = wl_display_connect(nullptr);
    if (display == nullptr || xkb == nullptr) {
        say(display == nullptr ? "cannot reach the Wayland display" : "cannot start xkbcommon");
        return 1;
    }
    set_cloexec(wl_display_get_fd(display));
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (compositor == nullptr || shm == nullptr || lock_manager == nullptr) {
        say(lock_manager == nullptr ? "the compositor offers no session lock (ext-session-lock-v1)"
                                    : "the compositor offers no shared-memory surfaces");
        return 4;
    }
    lock = ext_session_lock_manager_v1_lock(lock_manager);
    ext_session_lock_v1_add_listener(lock, &lock_listener, nullptr);
    for (auto& o : outputs) cover(*o);

    for (;;) {
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            end_savers(SIGKILL);
            // The compositor keeps the session locked without us.
            say("lost the connection to the Wayland display");
            std::_Exit(1);
        }
        // The watchdog: the soonest a silent drawing saver's 3 s run out.
        int64_t wait = -1;
        const int64_t now = now_ms();
        for (auto& o : outputs) {
            if (o->saver.channel < 0) continue;
            const int64_t left = o->saver.last_heard + guard::silence_ms - now;
            wait =
                wait < 0 ? std::max<int64_t>(left, 0) : std::min(wait, std::max<int64_t>(left, 0));
        }
        std::vector<pollfd> watched{{wl_display_get_fd(display), POLLIN, 0},
                                    {signals.fd(), POLLIN, 0}};
        for (auto& o : outputs)
            if (o->saver.channel >= 0) watched.push_back({o->saver.channel, POLLIN, 0});
        if (poll(watched.data(), watched.size(), static_cast<int>(wait)) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            say("cannot wait for input");
            finish(1);
        }
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (wl_display_read_events(display) < 0) {
                end_savers(SIGKILL);
                say("lost the connection to the Wayland display");
                std::_Exit(1);
            }
        } else {
            wl_display_cancel_read(display);
        }
        wl_display_dispatch_pending(display);
        // Messages first: a drawing saver's last word comes before its end.
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            for (size_t k = 0; k < outputs.size(); ++k) {
                Output& o = *outputs[k];
                if (o.saver.channel != watched[i].fd) continue;
                const Channel said = read_channel(o);
                if (said == Channel::broken) saver_failed(o, "sent what it should not");
                if (said == Channel::closed) {
                    // Of no more use; how it ended is told when it is reaped.
                    close(o.saver.channel);
                    o.saver.channel = -1;
                    if (o.saver.pid > 0) kill(o.saver.pid, SIGKILL);
                }
            }
        }
        for (size_t k = 0; k < outputs.size(); ++k) {
            Output& o = *outputs[k];
            if (o.saver.channel >= 0 && now_ms() - o.saver.last_heard > guard::silence_ms)
                saver_failed(o, "stayed silent for 3 s");
        }
        if (watched[1].revents & POLLIN) {
            const int end = signals.take_ending();
            reap();
            if (end != 0) finish(0, end);
        }
        if (prompt_dirty && !outputs.empty() && !outputs[0]->own_busy) {
            prompt_dirty = false;
            draw_own(*outputs[0]);
            show_own(*outputs[0]);
        }
    }
}
