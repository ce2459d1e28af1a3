#include "engine/mandel2.h"

#include <algorithm>
#include <cmath>

#include "colour/colour_value.h"
#include "colour/surface.h"
#include "engine/ahead.h"
#include "engine/saver_host.h"
#include "foundation/trace.h"
#include "platform/kernel/clock.h"

using namespace w16;

namespace {

// Subtracting as unsigned keeps the difference right when the millisecond clock wraps: since
// 2147483647 and now -2147483648 give 1, where a signed subtraction would overflow.
inline int32_t elapsed_ms(int32_t since, int32_t now = clock_ms()) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

}  // namespace

Mandel::Mandel(const EngineContext& engine)
    : Saver(engine), program(max_program, 0), selectors(1, 0), operations(1, 0) {
    program.fill(0);
    const int32_t prior_r = rand.next();
    if (tracing()) trace_statement("mandel2", 123, "prior_r", prior_r);
    chosen = 0;
    x = 0;
    y = 0;
    delay = 0;

    colour_op_count = rand.range(5, 3);
    selectors.fill(0);
    operations.fill(0);
    if (colour_op_count > 0) {
        selectors.resize(static_cast<uint32_t>(colour_op_count), 0, 1);
        operations.resize(static_cast<uint32_t>(colour_op_count), 0, 1);
        for (int16_t i = 0; i < colour_op_count; ++i) {
            operations[i] = static_cast<int16_t>(scaled_draw(rand.next(), 4));
            selectors[i] = static_cast<int16_t>(scaled_draw(rand.next(), 4));
        }
    }
    colour_offset = static_cast<int16_t>(
        scaled_draw(rand.next(), static_cast<uint32_t>(context.palette->size)));
}

void Mandel::print_fields(std::ostream& out) const {
    out << kind << " " << norm_bailout << " " << bailout << " " << julia << " " << program_length
        << " " << q << " " << p << " " << colour_op_count << " " << operations << " " << selectors
        << " " << program;
}

void Mandel::print(std::ostream& out) const {
    if (chosen) print_fields(out);
    Saver::print(out);
}

// ------------------------------------------------------------------ search

int16_t Mandel::choose_kind(int16_t n, int32_t a, Random& draws) {
    if (n <= 0) return 0;
    Random g(
        static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(kind_seed_offset)));
    Array<int16_t> order(static_cast<uint16_t>(n), 0);
    Array<float> weights(static_cast<uint16_t>(n), 0);
    float remaining = 1.0f;
    float total = 0.0f;
    for (int16_t i = 0; i < n; ++i) {
        int16_t k;
        bool taken;
        do {
            k = static_cast<int16_t>(scaled_draw(g.next(), static_cast<uint32_t>(n)));
            taken = false;
            for (int16_t j = 0; j < i; ++j) taken = taken || order[j] == k;
        } while (taken);
        order[i] = k;
        const float share = static_cast<float>(fraction(g.next()) * remaining);
        total = static_cast<float>(static_cast<double>(total) + share);
        weights[i] = total;
        remaining = static_cast<float>(static_cast<double>(remaining) - share);
    }
    weights[static_cast<int16_t>(n - 1)] = 1.0f;
    const float v = static_cast<float>(fraction(draws.next()));
    for (int16_t i = 0; i < n; ++i)
        if (weights[i] > v) return order[i];
    // v rounded up to 1.0: no weight exceeds it.
    return order[static_cast<int16_t>(n - 1)];
}

void Mandel::choose_fractal() {
    if (chosen) return;
    ValueStack stack;
    auto u = [this] { return fraction(rand.next()); };
    uint32_t tries = 0;
    do {
        ++tries;
        ++tries_begun;
        kind = choose_kind(10, 1, *context.rand);
        norm_bailout = static_cast<int16_t>(scaled_draw(rand.next(), 2));
        bailout = rand.range(18, 3) + 2;
        julia = scaled_draw(rand.next(), 2) != 0 ? 1 : 0;
        mandelbrot = julia ? 0 : 1;
        rand.next();  // drawn and not used
        p = Complex{static_cast<double>(rand.range(100, 5) + 1), 0.0};
        q = Complex{static_cast<double>(rand.range(100, 5) + 3), 0.0};

        // The constant, inside the escape radius drawn in this try.
        do {
            const double a = 1.75 * u();
            double re = u() * a;
            if (u() < 0.9) re = -re;
            double b = 1.75 * u();
            b = u() * b;
            double s;
            if (u() < 0.85)
                s = -sign(re);
            else
                s = scaled_draw(rand.next(), 2) != 0 ? 1 : -1;
            c = Complex{re, s * b};
        } while (!(norm(c) < bailout * bailout) && no_msg());
        chosen_c = c;

        // The rectangle; corners in the wrong order are simply drawn again.
        float x1, y1, x2, y2;
        do {
            const double v = u();
            if (v < 0.75 && julia) {
                const double t = (2 * u() - 1) * 2;
                const double d = u();
                const float w = static_cast<float>(((d * d) * d) * t);
                x1 = y1 = -std::fabs(w);
                x2 = y2 = std::fabs(w);
            } else {
                float* corners[4] = {&x1, &y1, &x2, &y2};
                for (float* corner : corners) {
                    const double sign_draw = u();
                    *corner = static_cast<float>(u() * ((2 * sign_draw - 1) * 2));
                }
            }
        } while (!(static_cast<double>(x2) - x1 >= 0.001 && static_cast<double>(y2) - y1 >= 0.001));
        half_width = static_cast<float>((static_cast<double>(x2) - x1) / 2);
        centre_x = static_cast<float>((static_cast<double>(x1) + x2) / 2);
        half_height = static_cast<float>((static_cast<double>(y2) - y1) / 2);
        centre_y = static_cast<float>((static_cast<double>(y1) + y2) / 2);

        // From here on the escape test compares |z|^2 with the squared radius.
        if (norm_bailout) bailout = std::min(bailout * bailout, 10000.0);

        // The formula program: push c, push z, random op codes ...
        program_length = static_cast<int16_t>(scaled_draw(rand.next(), 9) + 3);
        program.fill(0);
        program[0] = 1;
        program[1] = 0;
        for (int16_t i = 2; i < program_length; ++i)
            program[i] = static_cast<int16_t>(scaled_draw(rand.next(), 26));
        // ... and two-operand op codes for what a trial run leaves over.
        z = Complex{0.5, 0.5};
        run_program(stack);
        combine_leftovers(stack.depth());

        if (five_points_pass(stack)) chosen = 1;
    } while (!chosen && no_msg() && tries <= 200);

    if (tries > 200) {
        chosen = 1;
        finished = 1;
        if (context.picture_hook != nullptr) context.picture_hook(*this, PictureEvent::abandoned);
    }
    if (context.dev_mode && kind == 9) MessageBeep(0);
    if (tracing()) {
        trace_statement("mandel2", 346, "tries", tries);
        trace_statement("mandel2", 347, "swin->no_msg()", no_msg() ? 1 : 0);
        trace_statement("mandel2", 348, "*this", *this);
    }
}

bool Mandel::five_points_pass(ValueStack& stack) {
    static constexpr float points[5][2] = {{0, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const uint32_t size = static_cast<uint32_t>(context.palette->size);
    uint32_t counts[5];
    for (int i = 0; i < 5; ++i) {
        counts[i] = iterate(points[i][0], points[i][1], stack).count;
        if (!no_msg() || counts[i] >= size) return false;
    }
    for (int i = 1; i < 5; ++i)
        if (counts[0] == counts[i]) return false;
    return true;
}

// ------------------------------------------------------------- iteration

Fractal Mandel::fractal() const {
    Fractal f;
    f.kind = kind;
    f.julia = julia != 0;
    f.norm_bailout = norm_bailout != 0;
    f.bailout = bailout;
    f.chosen_c = chosen_c;
    f.p = p;
    f.q = q;
    f.half_width = half_width;
    f.centre_x = centre_x;
    f.half_height = half_height;
    f.centre_y = centre_y;
    f.program_length = std::min(program_length, Fractal::max_program);
    for (int16_t i = 0; i < f.program_length; ++i) f.program[i] = program[i];
    for (int16_t i = 0; i < Fractal::constant_count; ++i) f.constants[i] = constants[i];
    f.size = static_cast<uint32_t>(context.palette->size);
    f.colour_op_count = std::min(colour_op_count, Fractal::max_colour_ops);
    for (int16_t i = 0; i < f.colour_op_count; ++i) {
        f.operations[i] = operations[i];
        f.selectors[i] = selectors[i];
    }
    f.colour_offset = colour_offset;
    return f;
}

IterateResult Mandel::iterate(float fx, float fy, ValueStack& stack) {
    // Takes a fresh snapshot on every call, so it sees the parameters of the current try;
    // draw_step reuses one snapshot for all its pixels instead.
    const IterateResult r = pixel::iterate(fractal(), fx, fy, stack, pixel::UntilMessage{});
    z = r.z;
    c = r.c;
    return r;
}

IterateResult Mandel::escape_count(float fx, float fy, ValueStack& stack) {
    const IterateResult r = pixel::iterate(fractal(), fx, fy, stack, pixel::NeverStop{});
    z = r.z;
    c = r.c;
    return r;
}

void Mandel::run_program(ValueStack& stack) const {
    pixel::run_program(fractal(), stack, z, c);
}

int16_t Mandel::colour_index(uint32_t count, const Complex& last) const {
    return pixel::colour_index(fractal(), count, last);
}

// -------------------------------------------------------------- rendering

Mandel::~Mandel() {
    // Defined here because PixelsAhead is only forward-declared in the header, and destroying the
    // unique_ptr needs the complete type.
    PixelsAhead::retire(std::move(ahead));
}

int32_t Mandel::rows_computed_ahead() const {
    return ahead ? ahead->rows_done() : 0;
}

void Mandel::draw_step() {
    surface->set_rop2(R2_COPYPEN);
    if (holding_) {
        // A message came during the hold and the window has handled it; the
        // hold goes on unless that ended the picture (finished).
        hold();
        return;
    }
    choose_fractal();
    if (finished) return;

    ValueStack stack;
    const int16_t width = context.width;
    const int16_t height = context.height;
    const Palette& palette = *context.palette;
    const Fractal f = fractal();
    const HDC hdc = surface->hdc;
    const float sx = static_cast<float>(2.0 / width);
    const float sy = static_cast<float>(2.0 / height);
    if (!ahead && context.threads > 1 && y < height) {
        PixelsAhead::reap_retired(false);
        ahead = std::make_unique<PixelsAhead>(f, width, height, y, context.threads - 1);
    }
    if (ahead) ahead->start_workers();
    const bool lanes = pixel::row_in_lanes(f);
    float fy = static_cast<float>(y * static_cast<double>(sy) - 1.0);
    while (no_msg() && y < height) {
        int16_t index;
        bool known = false;
        if (ahead && ahead->take(x, y, &index)) {
            ++pixels_from_workers;
            known = true;
        } else if (lanes && (!ahead || ahead->computes_itself(y))) {
            // Interrupted: the pixels finished so far wait for the next step.
            if (!compute_own_row(f, fy, sx)) break;
            known = own_state[static_cast<size_t>(x)] == Own::ready;
            index = own_index[static_cast<size_t>(x)];
        }
        if (!known) {
            const float fx = static_cast<float>(x * static_cast<double>(sx) - 1.0);
            const IterateResult r = pixel::iterate(f, fx, fy, stack, pixel::UntilMessage{});
            // Interrupted: this pixel is computed again by the next step.
            if (r.cut_short) break;
            index = r.count < f.size ? pixel::colour_index(f, r.count, r.z) : PixelsAhead::unset;
        }
        if (index != PixelsAhead::unset) SetPixel(hdc, x, y, palette.colour(index));
        w16::pixel_computed();
        if (cycle_dir != 0) pace_and_cycle();
        if (++x >= width) {
            ++y;
            x = 0;
            fy = static_cast<float>(y * static_cast<double>(sy) - 1.0);
            if (time_up()) y = static_cast<int16_t>(height + 1);
        }
    }
    if (time_up()) {
        SolidBrush black(ColourValue::black(palette), &palette);
        surface->fill_screen(black, width, height);
    }
    if (y >= height) {
        // Every row is done: the workers have ended or stop now.
        PixelsAhead::retire(std::move(ahead));
        if (time_up()) {
            finished = 1;
        } else {
            start_hold();
            if (context.picture_hook != nullptr)
                context.picture_hook(*this, PictureEvent::complete);
            hold();
        }
    }
}

bool Mandel::compute_own_row(const Fractal& f, float fy, float sx) {
    const int16_t width = context.width;
    if (own_row != y) {
        own_row = y;
        own_index.assign(static_cast<size_t>(width), PixelsAhead::unset);
        own_state.assign(static_cast<size_t>(width), Own::pending);
    }
    if (own_state[static_cast<size_t>(x)] != Own::pending) return true;

    // The thread keeps its maths errors while the lanes run: the pixels
    // that met one are computed again one at a time, in drawing order.
    struct Sink final : pixel::RowSink {
        const Fractal& f;
        Mandel& m;
        int32_t end;
        bool error = false;
        Sink(const Fractal& fr, Mandel& mandel, int32_t e) : f(fr), m(mandel), end(e) {}
        int32_t limit() override { return end; }
        void finished(int32_t at, const IterateResult& r, int16_t index) override {
            error = r.maths_error;
            m.own_index[static_cast<size_t>(at)] = r.count < f.size ? index : PixelsAhead::unset;
            m.own_state[static_cast<size_t>(at)] = error ? Own::recompute : Own::ready;
        }
    } sink(f, *this, width);
    bool* const kept = maths::keep_errors_in(&sink.error);
    const bool done = pixel::iterate_row(f, fy, sx, x, sink, pixel::UntilMessage{});
    maths::keep_errors_in(kept);
    return done;
}

// The finished picture stays up to a minute, its colours cycling. On the
// real clock the calls that would only wait pass in one rest each, so a
// still picture sleeps through its minute and a cycling one wakes once per
// rotation.
void Mandel::combine_leftovers(int16_t depth) {
    // Op codes 3 to 6 each fold two values into one, so depth 4 appends three of them, or fewer if
    // the program fills up first.
    for (int16_t k = depth; k > 1 && program_length < max_program; --k) {
        program[program_length] = static_cast<int16_t>(scaled_draw(rand.next(), 4) + 3);
        ++program_length;
    }
}

// The finished picture stays up to a minute, its colours cycling. The hold
// spans steps: a message that waits ends the step, and the window handles
// it; only what ends the picture (the window sets finished: "f", F5, new
// options) ends the hold early, so a key's release, a small mouse move or a
// change of the cycling ("+", "-", "n") leave it running, its minute
// counted from the start. On the real clock the calls that would only wait
// pass in one rest each, so a still picture sleeps through its minute and a
// cycling one wakes once per rotation.
void Mandel::start_hold() {
    holding_ = true;
    delay = 1;
    hold_t0_ = clock_ms();
    // The first tick more than a minute on: the one the hold ends at.
    hold_end_tick_ = clock_ticks();
    while (elapsed_ms(hold_t0_, ms_of_ticks(hold_end_tick_)) <= 60000) ++hold_end_tick_;
}

void Mandel::hold() {
    const bool rests = !virtual_clock_active();
    while (!finished) {
        const int32_t before = clock_ticks();
        if (rests && next_call_waits())
            rest_until_rotation(hold_end_tick_);
        else
            pace_and_cycle();
        if (elapsed_ms(hold_t0_) > 60000) {
            finished = 1;
        } else {
            if (!no_msg()) return;
            // A rotation on every call never waits; on a virtual clock the
            // minute must pass all the same.
            if (clock_ticks() == before) clock_spin();
        }
    }
}
