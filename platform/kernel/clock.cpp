// The processor clock in ticks of 1/18.2 s since program start, real or
// virtual, and the calendar clock (seconds since 1970, local time).
#include <time.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/win16.h"

namespace w16 {
namespace {

using steady = std::chrono::steady_clock;

// A function-local static, so the start is set on first use even if another file's static object
// asks for the time before program_start is built.
steady::time_point start_time() {
    static const steady::time_point start = steady::now();
    return start;
}
// Fixes the start while static objects are built, before main runs.
[[maybe_unused]] const steady::time_point program_start = start_time();

bool virtual_active = false;
std::atomic<int64_t> skipped_us{0};  // left out of the real clock
int32_t virtual_ticks = 0;

void sleep_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
IdleWaiter idle_waiter = sleep_ms;

// Microseconds since program start.
int64_t elapsed_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - start_time())
               .count() -
           skipped_us.load(std::memory_order_relaxed);
}

// A tick is 10^7 / 182 microseconds.
int64_t ticks_of_us(int64_t us) {
    return us * 182 / 10000000;
}
// Rounds up to the first microsecond that ticks_of_us counts as `ticks`: 1 gives 54946, while
// 54945 would still be tick 0.
int64_t us_of_ticks(int64_t ticks) {
    return (ticks * 10000000 + 181) / 182;
}

// Keeps the low 32 bits, so a count past the top goes on from the negative end: 2147483648 becomes
// -2147483648.
int32_t wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

void use_virtual_clock(int32_t ticks) {
    virtual_active = true;
    virtual_ticks = ticks;
}

void advance_clock(int32_t ticks) {
    virtual_ticks = wrap32(static_cast<int64_t>(virtual_ticks) + ticks);
}

void use_real_clock() {
    virtual_active = false;
}
bool virtual_clock_active() {
    return virtual_active;
}

void skip_real_clock(int32_t ms) {
    // Widened before the product, which would overflow 32 bits from 2147484 ms on.
    if (ms > 0) skipped_us.fetch_add(int64_t{ms} * 1000, std::memory_order_relaxed);
}

void set_idle_waiter(IdleWaiter waiter) {
    idle_waiter = waiter ? waiter : sleep_ms;
}

int32_t ms_of_ticks(int32_t ticks) {
    // 54.945054945 = 54 + 945054945 / 10^9; both parts truncate toward zero
    // and have the sign of ticks, so their sum is the truncated product.
    int64_t t = ticks;
    // 2 ticks give 108 + 1 = 109. One product with 54945054945 could overflow 64 bits for large
    // counts; these two cannot.
    return wrap32(t * 54 + t * 945054945 / 1000000000);
}

int32_t clock_ticks() {
    if (virtual_active) return virtual_ticks;
    return wrap32(ticks_of_us(elapsed_us()));
}

int32_t clock_ms() {
    return ms_of_ticks(clock_ticks());
}

void clock_idle() {
    if (virtual_active) {
        advance_clock(1);
        return;
    }
    int64_t now = elapsed_us();
    int64_t next_tick = us_of_ticks(ticks_of_us(now) + 1);
    // Rounded up to whole milliseconds: 946 us left gives 1. Rounding down would give 0, and the
    // default waiter would return without resting.
    int ms = static_cast<int>((next_tick - now + 999) / 1000);
    idle_waiter(ms);
}

void clock_idle_until(int32_t ticks) {
    if (virtual_active) {
        // One tick per call however far off `ticks` is, so the caller has to loop.
        advance_clock(1);
        return;
    }
    const int64_t now = elapsed_us();
    const int64_t tick = ticks_of_us(now);
    // The wrapped difference orders times across the 32-bit wrap: from tick 2147483647 to
    // -2147483648 is 1 ahead.
    const int32_t ahead = wrap32(static_cast<int64_t>(ticks) - tick);
    if (ahead <= 0) return;
    const int64_t at = us_of_ticks(tick + ahead);
    idle_waiter(static_cast<int>((at - now + 999) / 1000));
}

void clock_spin() {
    // The real clock moves by itself; a loop polling the virtual one needs this step to see time
    // pass.
    if (virtual_active) advance_clock(1);
}

int32_t calendar_time() {
    return wrap32(static_cast<int64_t>(time(nullptr)));
}

LocalTime local_time(int32_t seconds) {
    time_t t = seconds;
    struct tm parts {};
    LocalTime out{};
    if (!host_local_time(t, &parts)) return out;
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 become 1999 and 1.
    out.year = static_cast<int16_t>(parts.tm_year + 1900);
    out.month = static_cast<int16_t>(parts.tm_mon + 1);
    out.day = static_cast<int16_t>(parts.tm_mday);
    out.hour = static_cast<int16_t>(parts.tm_hour);
    out.minute = static_cast<int16_t>(parts.tm_min);
    out.second = static_cast<int16_t>(parts.tm_sec);
    return out;
}

const char* get_env(const char* name) {
    return name ? getenv(name) : nullptr;
}

}  // namespace w16
