/*
 * Sets up a headless display with its clock and lock folder, then drives the program under test
 * through two lists of scheduled actions. One list waits on the PeekMessage count, the other on
 * the clock. The platform calls back through two hooks: the poll hook runs what is due, and the
 * starve hook moves time on to the earliest tick action. Input helpers feed the platform's input
 * functions directly, and the readers look at the screen and the backend. start() goes through
 * stop() first, so nothing scheduled before it survives.
 */
#include "platform/testing/harness.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/gdi/state.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/host_env.h"
#include "platform/testing/dialog_harness.h"
#include "platform/user/input.h"
#include "platform/user/instance_lock.h"

namespace w16::harness {

namespace {

// The count is absolute: after_peeks adds the current number of calls before storing it.
struct PeekAction {
    uint64_t at;
    std::function<void()> action;
};
struct TickAction {
    int32_t at;
    // Breaks ties between actions set for the same tick, so they run in the order they were
    // scheduled.
    uint64_t order;
    std::function<void()> action;
};

std::vector<PeekAction> peek_actions;
std::vector<TickAction> tick_actions;
uint64_t tick_order = 0;
// Not owned: start_display takes the backend, and stop() clears this pointer once the display is
// gone.
HeadlessBackend* headless = nullptr;
std::string chosen_lock_dir;
bool saw_quit = false;

void update_hooks();

void run_due() {
    // Actions may schedule more; take the due ones out first.
    for (;;) {
        auto p = std::find_if(peek_actions.begin(), peek_actions.end(),
                              [](const PeekAction& a) { return a.at <= peek_calls(); });
        if (p != peek_actions.end()) {
            // Moved out and erased before the call, because an action may schedule another and the
            // push would invalidate the iterator. The search then starts afresh, so a new action
            // that is already due runs in this same pass.
            auto action = std::move(p->action);
            peek_actions.erase(p);
            action();
            continue;
        }
        const int32_t now = clock_ticks();
        auto t = std::min_element(tick_actions.begin(), tick_actions.end(),
                                  [](const TickAction& a, const TickAction& b) {
                                      return a.at != b.at ? a.at < b.at : a.order < b.order;
                                  });
        if (t != tick_actions.end() && t->at <= now) {
            auto action = std::move(t->action);
            tick_actions.erase(t);
            action();
            continue;
        }
        break;
    }
    update_hooks();
}

// GetMessage would wait for ever: the virtual clock jumps to the next
// scheduled tick; the real one is waited for.
bool starving() {
    // Peek actions do not count here: with no tick to move to, the wait is reported as unanswered.
    if (tick_actions.empty()) return false;
    int32_t next = tick_actions.front().at;
    for (const auto& a : tick_actions) next = std::min(next, a.at);
    if (virtual_clock_active()) {
        // With the clock at 200 and the next action at 500 this advances by 300; an action already
        // overdue leaves the clock where it is.
        if (next > clock_ticks()) advance_clock(next - clock_ticks());
    } else {
        while (clock_ticks() < next) {
            timespec ts{0, 10 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
    }
    run_due();
    return true;
}

void update_hooks() {
    const bool any = !peek_actions.empty() || !tick_actions.empty();
    // The poll hook is in place just while something is scheduled, so run_due takes it out again
    // after the last action. The starve hook stays until stop().
    set_poll_hook(any ? run_due : nullptr);
    set_starve_hook(starving);
}

std::string private_lock_dir() {
    static std::string dir;
    if (dir.empty()) {
        std::string made = make_private_temp_folder("zephlume-harness-");
        if (!made.empty()) {
            dir = made;
            // Constructed after the folder exists and after dir, so it is destroyed before dir and
            // can still read the path at exit. If no folder could be made, dir stays empty and the
            // next call tries again.
            static struct Cleanup {
                ~Cleanup() {
                    std::error_code ec;
                    std::filesystem::remove_all(dir, ec);
                }
            } cleanup;
        }
    }
    return dir;
}

// The US key that types a character, and whether it needs Shift.
bool key_for(char c, WPARAM* vk, bool* shift) {
    *shift = false;
    if (c >= 'a' && c <= 'z') {
        *vk = static_cast<WPARAM>(c - 'a' + 'A');
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        *vk = static_cast<WPARAM>(c);
        *shift = true;
        return true;
    }
    // The plain layout is searched before the shifted one, so a character found on both needs no
    // Shift.
    for (int s = 0; s < 2; ++s)
        for (WPARAM k = 0x08; k < 0xE0; ++k) {
            if (k >= VK_NUMPAD0 && k <= VK_DIVIDE) continue;  // the main block types it
            if (us_layout_character(k, s == 1, false) == c) {
                *vk = k;
                *shift = s == 1;
                return true;
            }
        }
    return false;
}

}  // namespace

void start(const Options& options) {
    stop();
    if (options.virtual_clock)
        use_virtual_clock(0);
    else
        use_real_clock();
    set_instance_lock_dir(chosen_lock_dir.empty() ? private_lock_dir() : chosen_lock_dir);
    auto backend = std::make_unique<HeadlessBackend>(options.refresh_us);
    // Taken before the move below, which leaves the unique_ptr empty.
    headless = backend.get();
    start_display(DisplayConfig{options.kind, options.width, options.height}, std::move(backend));
    update_hooks();
}

void start(DisplayKind kind, int width, int height) {
    Options o;
    o.kind = kind;
    o.width = width;
    o.height = height;
    start(o);
}

// The chosen lock folder is kept, so a test that set one finds it again after a restart.
void stop() {
    dialog_harness::reset();
    peek_actions.clear();
    tick_actions.clear();
    saw_quit = false;
    set_poll_hook(nullptr);
    set_starve_hook(nullptr);
    stop_display();
    headless = nullptr;
}

HeadlessBackend& backend() {
    if (!headless) start();
    return *headless;
}

void use_lock_dir(const std::string& dir) {
    chosen_lock_dir = dir;
    set_instance_lock_dir(dir.empty() ? private_lock_dir() : dir);
}

std::string lock_dir() {
    return instance_lock_dir();
}

void key_down(WPARAM vk, Mods mods, char character) {
    KeyInput k;
    k.vk = vk;
    k.down = true;
    k.shift = mods.shift;
    k.control = mods.control;
    k.alt = mods.alt;
    k.character = character;
    input_key(k);
}

void key_up(WPARAM vk, Mods mods) {
    KeyInput k;
    k.vk = vk;
    k.down = false;
    k.shift = mods.shift;
    k.control = mods.control;
    k.alt = mods.alt;
    input_key(k);
}

void press(WPARAM vk, Mods mods, char character) {
    key_down(vk, mods, character);
    key_up(vk, mods);
}

void type(const std::string& text) {
    for (char c : text) {
        WPARAM vk = 0;
        bool shift = false;
        // A character with no US key is still sent, with key code 0 and the character itself.
        if (!key_for(c, &vk, &shift)) vk = 0;
        Mods m;
        m.shift = shift;
        press(vk, m, c);
    }
}

void mouse_move(INT x, INT y) {
    input_mouse_move(x, y);
}

void click(INT x, INT y, UINT down_message) {
    input_mouse_button(down_message, x, y);
    // Windows numbers a button's up message one after its down message: WM_LBUTTONDOWN is 0x0201
    // and WM_LBUTTONUP 0x0202.
    input_mouse_button(static_cast<UINT>(down_message + 1), x, y);
}

void after_peeks(uint64_t n, std::function<void()> action) {
    // Must come before the push: when no display runs, this starts one, and start() clears both
    // lists through stop().
    backend();
    // With 7 calls counted and n = 3 the action is due at call 10; n = 0 is treated as 1.
    peek_actions.push_back({peek_calls() + std::max<uint64_t>(n, 1), std::move(action)});
    update_hooks();
}

void at_tick(int32_t tick, std::function<void()> action) {
    backend();
    tick_actions.push_back({tick, tick_order++, std::move(action)});
    update_hooks();
}

uint64_t peek_count() {
    return peek_calls();
}

void advance(int32_t n) {
    advance_clock(n);
    // Tick actions that became due run here, without waiting for the next PeekMessage. With peek
    // actions alone, nothing runs until that call.
    if (!tick_actions.empty()) run_due();
}

int32_t ticks() {
    return clock_ticks();
}

int pump(int limit) {
    int handled = 0;
    MSG msg;
    while (handled < limit && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        ++handled;
        // WM_QUIT counts as handled but is not dispatched, and messages behind it stay queued. The
        // flag holds until stop().
        if (msg.message == WM_QUIT) {
            saw_quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return handled;
}

bool quit_seen() {
    return saw_quit;
}

uint8_t slot_at(INT x, INT y) {
    return static_cast<uint8_t>(screen_read_raw(x, y));
}

COLORREF rgb_at(INT x, INT y) {
    return raw_colour(screen_read_raw(x, y));
}

PALETTEENTRY hardware(int slot) {
    // The mask keeps the index within 0 to 255, so 256 reads slot 0.
    return g_screen.hw[slot & 0xFF];
}

bool cursor_visible() {
    return backend().cursor_visible();
}

bool input_grabbed() {
    return backend().input_grabbed();
}

int presents() {
    return backend().presents();
}

}  // namespace w16::harness
