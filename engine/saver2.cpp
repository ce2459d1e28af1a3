/*
 * Carries a saver from construction to its time limit. The constructor fills the constants and
 * cycling state, step brackets each draw_step with palette selection and restoration, and
 * pace_and_cycle waits or rotates between drawings. Two nested countdowns drive the colours:
 * cycle_countdown counts calls to the next rotation, reverse_countdown counts rotations to the
 * next change of direction. Waits poll no_msg, so a message cuts them short.
 */
#include "engine/saver2.h"

#include <algorithm>
#include <limits>

#include "engine/saver_host.h"
#include "foundation/trace.h"

using namespace w16;

SaverHost saver_host;

bool tracing() {
    return trace_on && saver_window_exists;
}

Saver::Saver(const EngineContext& engine)
    : context(engine), rand(engine.rand->next()), constants(50, 0) {
    cycle_range = IndexRange(0, -1);
    finished = 0;
    start_ms = clock_ms();
    if (tracing()) trace_statement("saver2", 47, "rand.seed()", rand.seed());
    for (int16_t i = 0; i < 50; ++i) constants[i] = static_cast<float>(fraction(rand.next()));
    init_cycling();
    if (tracing()) trace_statement("saver2", 81, "swin->no_msg()", no_msg() ? 1 : 0);
}

// The order of draws is part of the result. The direction is drawn only when the tests before it
// pass, so the same seed gives another period and reversal count on a device without a palette.
void Saver::init_cycling() {
    const Palette& palette = *context.palette;
    const double u1 = fraction(rand.next());
    if (u1 >= 0.25 && palette.in_use && palette.palette_device && context.cycling_allowed)
        cycle_dir = static_cast<int16_t>(scaled_draw(rand.next(), 3));
    else
        cycle_dir = 0;
    cycle_range = IndexRange(0, static_cast<int16_t>(palette.size - 1));
    cycle_period = cycle_countdown = static_cast<int16_t>(scaled_draw(rand.next(), 400));
    double x = 10.0 * palette.size;
    x = x * fraction(rand.next());
    // With 256 colours and a fraction of 0.5 this is 1280: that many rotations pass, and the next
    // one changes direction first.
    reverse_every = reverse_countdown = static_cast<int32_t>(fraction(rand.next()) * x);
}

void Saver::print(std::ostream& out) const {
    const DWORD mem = GetFreeSpace(0);
    out << " s " << saver_kind() << " gdi " << static_cast<int>(GetFreeSystemResources(1))
        << " mem " << static_cast<int32_t>(mem) << " "
        << " seed " << rand.seed();
}

void Saver::step(DrawSurface& on) {
    if (on.hdc == 0 || finished) return;
    surface = &on;
    on.select_palette(*context.palette);
    draw_step();
    on.restore_objects();
}

bool Saver::time_up() {
    // Unsigned subtraction keeps the difference right when the clock wraps.
    const int32_t elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(clock_ms()) - static_cast<uint32_t>(start_ms));
    const float minutes = static_cast<float>(elapsed / 60000.0);
    if (minutes > 30.0) {
        finished = 1;
        return true;
    }
    return false;
}

void Saver::wait_ms(int32_t ms) {
    const uint32_t t0 = static_cast<uint32_t>(clock_ms());
    for (;;) {
        // Time is tested before messages, so a wait of 0 returns at once.
        if (static_cast<int32_t>(static_cast<uint32_t>(clock_ms()) - t0) >= ms) return;
        if (!no_msg()) return;
        clock_idle();
    }
}

bool Saver::next_call_waits() const {
    return delay != 0 && (cycle_dir == 0 || cycle_countdown > 0);
}

namespace {
// b - a on the wrapping 32-bit clock.
int32_t ticks_between(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}
}  // namespace

// Example: from tick 1000 with countdown 20 and end_tick 1050, the rest aims at 1020; a message at
// 1007 leaves the countdown at 13.
void Saver::rest_until_rotation(int32_t end_tick) {
    const int32_t start = clock_ticks();
    int32_t until = end_tick;
    if (cycle_dir != 0 && cycle_countdown < ticks_between(start, end_tick))
        until = static_cast<int32_t>(static_cast<uint32_t>(start) + uint32_t(cycle_countdown));
    while (ticks_between(clock_ticks(), until) > 0 && no_msg()) clock_idle_until(until);
    if (cycle_dir != 0) {
        // Capped because a sleep may overrun; the countdown stops at 0, where the next
        // pace_and_cycle call rotates.
        const int32_t passed =
            std::min<int32_t>(ticks_between(start, clock_ticks()), cycle_countdown);
        cycle_countdown = static_cast<int16_t>(cycle_countdown - passed);
    }
}

void Saver::pace_and_cycle() {
    if (cycle_dir == 0) {
        if (delay == 0) return;
        if (time_up()) return;
        wait_ms(delay);
        return;
    }
    // Period 0 on the real clock: one rotation per frame shown. While the
    // picture is drawn the call passes; in the hold phase it waits for the
    // frame (or a message).
    if (cycle_period == 0 && cycle_countdown == 0 && !palette_frame_free()) {
        if (delay == 0) return;
        wait_palette_frame();
        if (!palette_frame_free()) return;
    }
    const int16_t old = cycle_countdown;
    cycle_countdown = static_cast<int16_t>(static_cast<uint16_t>(old) - 1u);
    // A period of 3 waits on 3, 2 and 1 and rotates on 0, four calls in all.
    if (old != 0) {
        if (delay != 0) wait_ms(delay);
        return;
    }
    const int32_t old_r = reverse_countdown;
    reverse_countdown = static_cast<int32_t>(static_cast<uint32_t>(old_r) - 1u);
    // While colours cycle, the time limit is tested only here, when a reversal is due.
    if (old_r == 0 && !time_up()) {
        cycle_dir = cycle_dir == 1 ? 2 : 1;
        reverse_countdown = reverse_every;
    }
    context.palette->rotate(cycle_dir, cycle_range);
    cycle_countdown = cycle_period;
}

void Saver::cycle_faster() {
    const Palette& palette = *context.palette;
    if (!palette.in_use || !palette.palette_device) return;
    if (cycle_dir == 0) {
        cycle_dir = 1;
        cycle_period = 400;
    } else {
        // Integer halving runs 400, 200, 100, 50, 25, 12, 6, 3, 1, 0.
        cycle_period = static_cast<int16_t>(cycle_period / 2);
    }
    cycle_countdown = cycle_period;
}

void Saver::cycle_slower() {
    const Palette& palette = *context.palette;
    if (!palette.in_use || !palette.palette_device || cycle_dir == 0) return;
    // Doubled in 32 bits so the clamp sees the true value: 25600 gives 51200, stored as 32767.
    const int32_t doubled = 2 * static_cast<int32_t>(cycle_period);
    cycle_period = static_cast<int16_t>(doubled > std::numeric_limits<int16_t>::max()
                                            ? std::numeric_limits<int16_t>::max()
                                            : doubled);
    cycle_countdown = cycle_period;
}
