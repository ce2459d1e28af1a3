// The test harness on the headless display: start a display of a chosen kind
// and size, feed keys, characters and mouse input now or at chosen moments,
// move the virtual clock, read back pixels, the hardware palette, message
// boxes and beeps, and put everything back between tests.
//
// Scheduled actions run inside the platform's own calls: "after the Nth
// PeekMessage" runs at that call, before it looks at the queue, so that very
// peek sees what the action queued; "at tick T" runs at the first PeekMessage
// or wait that finds the clock at T or later. A GetMessage that would wait
// for ever moves the virtual clock on to the next scheduled tick (on the real
// clock it waits for it); with nothing scheduled it answers as for WM_QUIT.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/user/message_box.h"

namespace w16::harness {

struct Options {
    DisplayKind kind = DisplayKind::vga256;
    int width = 640;
    int height = 480;
    bool virtual_clock = true;  // standing at tick 0
    int refresh_us = 0;         // > 0: the frame clock presents
};

// Stops what runs and starts a fresh headless display (and clock).
void start(const Options& options = {});
void start(DisplayKind kind, int width = 640, int height = 480);
// stop_display(), and scheduled actions, scripted answers and records go.
void stop();
HeadlessBackend& backend();

// Windows of other processes are looked for in this folder; by default a
// private folder of this process, so parallel test runs never meet.
void use_lock_dir(const std::string& dir);
std::string lock_dir();

// ------------------------------------------------------------------ input
struct Mods {
    bool shift = false;
    bool control = false;
    bool alt = false;
};
void key_down(WPARAM vk, Mods mods = {}, char character = 0);
void key_up(WPARAM vk, Mods mods = {});
// Down and up.
void press(WPARAM vk, Mods mods = {}, char character = 0);
// Each character as a press of its US key (with Shift where it needs it)
// that carries the character.
void type(const std::string& text);
void mouse_move(INT x, INT y);
// Down and up of a button at a point (WM_LBUTTONDOWN, WM_RBUTTONDOWN, ...).
void click(INT x, INT y, UINT down_message = WM_LBUTTONDOWN);

// ------------------------------------------------------------ scheduling
// Runs `action` at the nth PeekMessage from now (n = 1: the next one).
void after_peeks(uint64_t n, std::function<void()> action);
// Runs `action` once the clock reads `tick` or later.
void at_tick(int32_t tick, std::function<void()> action);
// PeekMessage calls that looked further than the inline nothing-waits test;
// while an action is scheduled that is every call.
uint64_t peek_count();

// ------------------------------------------------------------------ clock
void advance(int32_t ticks);
int32_t ticks();

// ------------------------------------------------------------ the program
// Takes, translates and dispatches waiting messages until none is left or
// `limit` were handled (a window that repaints for ever stops there).
// Returns how many were handled; stops after WM_QUIT (see quit_seen).
int pump(int limit = 10000);
bool quit_seen();

// --------------------------------------------------------------- reading
uint8_t slot_at(INT x, INT y);    // palette displays
COLORREF rgb_at(INT x, INT y);    // what the screen shows there now
PALETTEENTRY hardware(int slot);  // vga256 hardware palette
inline const std::vector<MessageBoxCall>& message_boxes() {
    return message_box_calls();
}
inline const std::vector<UINT>& beep_log() {
    return beeps();
}
bool cursor_visible();
// The program has asked for all keyboard and pointer input.
bool input_grabbed();
int presents();

}  // namespace w16::harness
