// Control of the processor clock (w16::clock_ticks, clock_ms, clock_idle).
//
// The real clock counts 1/18.2 s ticks since program start. Tests and the
// headless renderer switch to a virtual clock instead: it stands still while
// the program computes and moves only when advanced here or when a wait loop
// calls clock_idle() (one tick per call), so a run does not depend on how
// fast the machine is.
#pragma once

#include <cstdint>
#include <ctime>

namespace w16 {

// Switches to the virtual clock, standing at `ticks`.
void use_virtual_clock(int32_t ticks = 0);
// Moves the virtual clock on by `ticks` (no effect on the real clock).
void advance_clock(int32_t ticks);
// Back to the real clock (ticks since program start).
void use_real_clock();
bool virtual_clock_active();
// Leaves `ms` milliseconds just past out of the real clock, as if they had
// not passed: a page's program that got no turn while its tab was hidden
// goes on where it was.
void skip_real_clock(int32_t ms);

// How the real clock_idle() rests: the display installs a waiter that returns
// early when host input arrives; the default sleeps `ms` milliseconds.
// nullptr restores the default.
using IdleWaiter = void (*)(int ms);
void set_idle_waiter(IdleWaiter waiter);

// Milliseconds of `ticks` ticks: trunc(ticks * 54.945054945), computed
// exactly in integers (clock_ms() is ms_of_ticks(clock_ticks())).
int32_t ms_of_ticks(int32_t ticks);

// The host's local time of `t` (thread-safe); false when it has none.
// Each host has its own (clock_posix.cpp, clock_win32.cpp).
bool host_local_time(std::time_t t, std::tm* parts);

}  // namespace w16
