#include "engine/mandel2.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "colour/colour_value.h"
#include "colour/screen.h"
#include "colour/surface.h"
#include "engine/saver_host.h"
#include "foundation/trace.h"
#include "platform/kernel/clock.h"

using namespace w16;

namespace {

// After every formula step (and every op code of a program) a value with a
// part below 1e-6 in magnitude collapses to zero and one with a part above
// 100 becomes (bailout, bailout), which fails the next escape test. NaN
// passes through (and escapes at the next test). Returns true when the
// value was replaced.
inline bool bound(Complex& v, double bailout) {
    if (std::fabs(v.re) < 1e-6 || std::fabs(v.im) < 1e-6) {
        v = complex_zero;
        return true;
    }
    if (std::fabs(v.re) > 100 || std::fabs(v.im) > 100) {
        v = Complex{bailout, bailout};
        return true;
    }
    return false;
}

// The x86 conversion of a value to a signed 64-bit integer: truncation
// toward zero, and -2^63 for NaN, the infinities and anything out of range.
inline int64_t truncate_to_int64(long double v) {
    if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

inline int32_t elapsed_ms(int32_t since, int32_t now = clock_ms()) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

}  // namespace

Mandel::Mandel() : program(max_program, 0), selectors(1, 0), operations(1, 0) {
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
    colour_offset =
        static_cast<int16_t>(scaled_draw(rand.next(), static_cast<uint32_t>(screen.palette->size)));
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

int16_t Mandel::choose_kind(int16_t n, int32_t a) {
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
    const float v = static_cast<float>(fraction(app_rand->next()));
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
        kind = choose_kind(10, 1);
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
        int16_t k = stack.depth();
        while (k > 1 && program_length < max_program) {
            program[program_length] = static_cast<int16_t>(scaled_draw(rand.next(), 4) + 3);
            ++program_length;
            --k;
        }

        if (five_points_pass(stack)) chosen = 1;
    } while (!chosen && no_msg() && tries <= 200);

    if (tries > 200) {
        chosen = 1;
        finished = 1;
        if (picture_hook != nullptr) picture_hook(*this, PictureEvent::abandoned);
    }
    if (dev_mode && kind == 9) MessageBeep(0);
    if (tracing()) {
        trace_statement("mandel2", 346, "tries", tries);
        trace_statement("mandel2", 347, "swin->no_msg()", no_msg() ? 1 : 0);
        trace_statement("mandel2", 348, "*this", *this);
    }
}

bool Mandel::five_points_pass(ValueStack& stack) {
    static constexpr float points[5][2] = {{0, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const uint32_t size = static_cast<uint32_t>(screen.palette->size);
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

Complex Mandel::guarded_power(const Complex& b, const Complex& e) {
    if (!b.nonzero() && !e.nonzero()) return complex_zero;
    if (std::fabs(e.im) > 100 || std::fabs(e.re) > 100 || std::fabs(e.im) < 0.01 ||
        std::fabs(e.re) < 0.01)
        return complex_zero;
    return pow(b, e);
}

template <bool Poll>
IterateResult Mandel::iterate_with(float fx, float fy, ValueStack& stack) {
    const Complex point{static_cast<double>(half_width) * fx + static_cast<double>(centre_x),
                        static_cast<double>(half_height) * fy + static_cast<double>(centre_y)};
    c = julia ? chosen_c : point;
    z = point;
    switch (kind) {
        case 0:
            return orbit<0, Poll>(point, c, stack);
        case 1:
            return orbit<1, Poll>(point, c, stack);
        case 2:
            return orbit<2, Poll>(point, c, stack);
        case 3:
            return orbit<3, Poll>(point, c, stack);
        case 4:
            return orbit<4, Poll>(point, c, stack);
        case 5:
            return orbit<5, Poll>(point, c, stack);
        case 6:
            return orbit<6, Poll>(point, c, stack);
        case 7:
            return orbit<7, Poll>(point, c, stack);
        case 8:
            return orbit<8, Poll>(point, c, stack);
        case 9:
            return orbit<9, Poll>(point, c, stack);
        default:
            return orbit<-1, Poll>(point, c, stack);
    }
}

template IterateResult Mandel::iterate_with<true>(float, float, ValueStack&);
template IterateResult Mandel::iterate_with<false>(float, float, ValueStack&);

// The orbit runs on local copies (no_msg() is opaque to the compiler, which
// would otherwise reload every member after each poll) and stores z at the
// end.
template <int Kind, bool Poll>
IterateResult Mandel::orbit(Complex zz, const Complex cc, ValueStack& stack) {
    const uint32_t size = static_cast<uint32_t>(screen.palette->size);
    const double radius = bailout;
    const bool by_norm = norm_bailout != 0;
    IterateResult result;
    uint32_t count = 0;
    for (;;) {
        if constexpr (Poll) {
            if (!no_msg()) {
                result.cut_short = true;
                break;
            }
        }
        if (by_norm) {
            if (!(norm(zz) < radius)) break;
        } else if (!(std::fabs(zz.re) < radius && std::fabs(zz.im) < radius)) {
            break;
        }
        if (count >= size) break;

        if constexpr (Kind == 0) {
            zz = zz * zz + cc;
        } else if constexpr (Kind == 1) {
            zz = guarded_power(zz, q) + cc;
        } else if constexpr (Kind == 2) {
            zz = sqrt(guarded_power(zz, q) + cc);
        } else if constexpr (Kind == 3) {
            zz = sqrt(guarded_power(zz, q) + complex_one) + cc;
        } else if constexpr (Kind == 4) {
            if (zz.nonzero()) zz = (guarded_power(zz, q) + cc) / zz;
        } else if constexpr (Kind == 5) {
            zz = cc * cos(zz);
        } else if constexpr (Kind == 6) {
            if (!(zz.re > 100 || zz.im > 100)) zz = (complex_one + complex_i * cc) * cos(zz);
        } else if constexpr (Kind == 7) {
            if (!(zz.re > 100 || zz.im > 100)) {
                const Complex e = exp(zz);
                zz = ((zz * (zz * e)) - (zz * e)) + cc;
            }
        } else if constexpr (Kind == 8) {
            const Complex squared = zz * zz;
            const Complex cz = cc * zz;
            const double s = maths::sin(zz.re);
            const double k = maths::cos(zz.im);
            zz = Complex{squared.re * s + cz.re * k + cc.re, squared.im * s + cz.im * k + cc.im};
        } else if constexpr (Kind == 9) {
            run_program_on(stack, zz, cc);
            if (stack.top >= 0) zz = stack.top_value();
        }
        if constexpr (Kind != 9) bound(zz, radius);
        ++count;
    }
    z = zz;
    result.count = count;
    return result;
}

void Mandel::run_program_on(ValueStack& stack, const Complex& zz, const Complex& cc) const {
    Complex* v = stack.values;
    int16_t top = -1;
    for (int16_t i = 0; i < program_length; ++i) {
        const int16_t op = program[i];
        // Only a push can act on an empty stack.
        if (top < 0 && (op < 0 || op > 2)) continue;
        switch (op) {
            case 0:
                v[++top] = zz;
                break;
            case 1:
                v[++top] = cc;
                break;
            case 2:
                v[++top] =
                    Complex{static_cast<double>(constants[static_cast<int16_t>((2 * i) % 50)]),
                            static_cast<double>(constants[static_cast<int16_t>((2 * i + 1) % 50)])};
                break;
            case 3:
                if (top >= 1) {
                    v[top - 1] = v[top - 1] + v[top];
                    --top;
                } else {
                    v[top] = v[top] + v[top];
                }
                break;
            case 4:
                if (top >= 1) {
                    v[top - 1] = v[top] * v[top - 1];
                    --top;
                } else {
                    v[top] = v[top] * v[top];
                }
                break;
            case 5:
                if (v[top].nonzero()) {
                    if (top >= 1) {
                        v[top - 1] = v[top - 1] / v[top];
                        --top;
                    } else {
                        v[top] = complex_one / v[top];
                    }
                }
                break;
            case 6:
                if (top >= 1) {
                    v[top - 1] = v[top] - v[top - 1];
                    --top;
                } else {
                    v[top] = -v[top];
                }
                break;
            case 7:
                v[top] = v[top] * v[top];
                break;
            case 8:
                v[top] = pow(v[top], 1.5);
                break;
            case 9:
                v[top] = pow(v[top], p);
                break;
            case 10:
                if (top >= 1) {
                    v[top - 1] = guarded_power(v[top], v[top - 1]);
                    --top;
                } else {
                    v[top] = guarded_power(v[top], v[top]);
                }
                break;
            case 11:
                v[top] = pow(v[top], complex_one / p);
                break;
            case 12:
                v[top] = sqrt(v[top]);
                break;
            case 13:
                v[top] = conj(v[top]);
                break;
            case 14:
                v[top] = cosh(v[top]);
                break;
            case 15:
                v[top] = Complex{v[top].im, v[top].re};
                break;
            case 16:
                v[top] = Complex{v[top].re, 0.0};
                break;
            case 17:
                v[top] = Complex{v[top].im, 0.0};
                break;
            case 18:
                v[top] = sinh(v[top]);
                break;
            case 19:
                v[top] = tanh(v[top]);
                break;
            case 20:
                v[top] = tan(v[top]);
                break;
            case 21:
                if (!(v[top].re > 100 || v[top].im > 100)) v[top] = exp(v[top]);
                break;
            case 22:
                v[top] = v[top].nonzero() ? log(v[top]) : complex_zero;
                break;
            case 23:
                v[top] = cos(v[top]);
                break;
            case 24:
                v[top] = sin(v[top]);
                break;
            case 25:
                if (v[top].nonzero()) v[top] = complex_one / v[top];
                break;
            default:
                break;
        }
        if (bound(v[top], bailout)) break;
    }
    stack.top = top;
}

// -------------------------------------------------------------- colouring

int16_t Mandel::colour_index(uint32_t count, const Complex& last) const {
    const int16_t size = screen.palette->size;
    uint32_t v = count;
    for (int16_t i = 0; i < colour_op_count; ++i) {
        float w;
        switch (selectors[i]) {
            case 0:
                w = static_cast<float>(last.re);
                break;
            case 1:
                w = static_cast<float>(last.im);
                break;
            case 2:
                w = last.re == 0
                        ? 0.0f
                        : static_cast<float>(maths::atan2(last.re, 1 - last.im / std::numbers::pi) /
                                             2 * size);
                break;
            case 3:
                w = static_cast<float>(abs(last));
                break;
            default:
                w = 0.0f;
                break;
        }
        const long double lv = v;
        const long double lw = w;
        long double r;
        switch (operations[i]) {
            case 0:
                r = lv + lw;
                break;
            case 1:
                r = lv - lw;
                break;
            case 2:
                r = lv * lw;
                break;
            case 3:
                if (!(lw != 0 && lv > lw)) continue;
                r = lv / lw;
                break;
            default:
                continue;
        }
        v = static_cast<uint32_t>(static_cast<uint64_t>(truncate_to_int64(r)));
    }
    int16_t index = static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(colour_offset)));
    if (index < 0 && index != std::numeric_limits<int16_t>::min())
        index = static_cast<int16_t>(-index);
    return static_cast<int16_t>(index % size);
}

// -------------------------------------------------------------- rendering

void Mandel::draw_step() {
    surface->set_rop2(R2_COPYPEN);
    choose_fractal();
    if (finished) return;

    ValueStack stack;
    const int16_t width = screen.width;
    const int16_t height = screen.height;
    const Palette& palette = *screen.palette;
    const uint32_t size = static_cast<uint32_t>(palette.size);
    const HDC hdc = surface->hdc;
    const float sx = static_cast<float>(2.0 / width);
    const float sy = static_cast<float>(2.0 / height);
    float fy = static_cast<float>(y * static_cast<double>(sy) - 1.0);
    while (no_msg() && y < height) {
        const float fx = static_cast<float>(x * static_cast<double>(sx) - 1.0);
        const IterateResult r = iterate(fx, fy, stack);
        // Interrupted: this pixel is computed again by the next step.
        if (r.cut_short) break;
        if (r.count < size) SetPixel(hdc, x, y, palette.colour(colour_index(r.count, z)));
        if (cycle_dir != 0) pace_and_cycle();
        if (++x >= width) {
            ++y;
            x = 0;
            fy = static_cast<float>(y * static_cast<double>(sy) - 1.0);
            if (time_up()) y = static_cast<int16_t>(height + 1);
        }
    }
    if (time_up()) {
        SolidBrush black(ColourValue::black());
        surface->fill_screen(black);
    }
    if (y >= height) {
        finished = 1;
        if (!time_up()) {
            if (picture_hook != nullptr) picture_hook(*this, PictureEvent::complete);
            hold();
        }
    }
}

// The finished picture stays up to a minute, its colours cycling. On the
// real clock the calls that would only wait pass in one rest each, so a
// still picture sleeps through its minute and a cycling one wakes once per
// rotation.
void Mandel::hold() {
    delay = 1;
    const int32_t t0 = clock_ms();
    const bool rests = !virtual_clock_active();
    // The first tick more than a minute on: the one the loop below ends at.
    int32_t end_tick = clock_ticks();
    while (elapsed_ms(t0, ms_of_ticks(end_tick)) <= 60000) ++end_tick;
    for (;;) {
        const int32_t before = clock_ticks();
        if (rests && next_call_waits())
            rest_until_rotation(end_tick);
        else
            pace_and_cycle();
        if (!no_msg()) break;
        // A rotation on every call never waits; on a virtual clock the
        // minute must pass all the same.
        if (clock_ticks() == before) clock_spin();
        if (elapsed_ms(t0) > 60000) break;
    }
}
