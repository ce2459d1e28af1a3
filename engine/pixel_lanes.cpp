// Rows in lanes: several pixels of one row at once, each in a lane of the
// vector maths (foundation/crmath_lanes.h), a finished orbit's lane taken
// at once by the row's next pixel. Kinds 5 and 8 step their lanes through
// the lanes' sin, cos, sinh and cosh; kind 9 runs its formula program on
// every lane in step, op code by op code; kind 0's orbits run one by one.
// The finished pixels of a row are coloured several at once. Each pixel
// gets exactly the result and the colour the pixel-at-a-time iteration and
// colouring (pixel.cpp) give it.
#include "engine/pixel.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/pixel_steps.h"
#include "foundation/bit_cast.h"
#include "foundation/crmath_lanes.h"

namespace pixel {

bool row_in_lanes(const Fractal& f) {
    return (f.kind == 0 || f.kind == 5 || f.kind == 8 || f.kind == 9) && crmath::lanes::width() > 1;
}

namespace {

constexpr int max_lanes = crmath::lanes::max_width;

// colour_indexes of at most max_lanes pixels: each step once for all of
// them (an operation and a selector are the picture's), and the angle of
// selector 2 in one call of the lanes' atan2 when a step reads it (it
// reads it only where Re z is not 0; computed for every pixel all the same).
void colour_block(const Fractal& f, int n, const uint32_t* counts, const Complex* last,
                  int16_t* out) {
    const int16_t size = static_cast<int16_t>(f.size);
    double angle[max_lanes] = {};
    for (int16_t i = 0; i < f.colour_op_count; ++i) {
        if (f.selectors[i] != 2) continue;
        double y[max_lanes] = {}, x[max_lanes] = {};
        for (int k = 0; k < n; ++k) {
            y[k] = last[k].re;
            x[k] = 1 - last[k].im / std::numbers::pi;
        }
        crmath::lanes::atan2(y, x, angle, n);
        break;
    }
    uint32_t v[max_lanes];
    for (int k = 0; k < n; ++k) v[k] = counts[k];
    for (int16_t i = 0; i < f.colour_op_count; ++i) {
        const int16_t op = f.operations[i];
        const int16_t selector = f.selectors[i];
        for (int k = 0; k < n; ++k)
            v[k] = colour_step(op, v[k], colour_operand(selector, last[k], angle[k], size));
    }
    for (int k = 0; k < n; ++k) out[k] = wrapped_index(f, v[k]);
}

}  // namespace

void colour_indexes(const Fractal& f, int n, const uint32_t* counts, const Complex* last,
                    int16_t* out) {
    for (int at = 0; at < n; at += max_lanes)
        colour_block(f, n - at < max_lanes ? n - at : max_lanes, counts + at, last + at, out + at);
}

namespace {

// The finished pixels of a row, told to the sink max_lanes at a time with
// their colour indexes (and at the row's end or stop): those the sink no
// longer wants by then are dropped.
class Finished {
  public:
    Finished(const Fractal& f, RowSink& sink) : f_(f), sink_(sink) {}
    // (Field by field: a copy of a whole result just made would read
    // across the stores that made it, which the CPU cannot forward.)
    void add(int32_t x, uint32_t count, const Complex& z, const Complex& c, bool maths_error) {
        x_[n_] = x;
        IterateResult& r = results_[n_];
        r.count = count;
        r.cut_short = false;
        r.z = z;
        r.c = c;
        r.maths_error = maths_error;
        if (++n_ == max_lanes) tell();
    }
    // (Kept out of the orbits' loops, which it would otherwise crowd.)
    [[gnu::noinline]] void tell() {
        if (n_ == 0) return;
        uint32_t counts[max_lanes];
        Complex last[max_lanes];
        for (int k = 0; k < n_; ++k) {
            counts[k] = results_[k].count;
            last[k] = results_[k].z;
        }
        int16_t index[max_lanes];
        colour_block(f_, n_, counts, last, index);
        const int32_t limit = sink_.limit();
        for (int k = 0; k < n_; ++k)
            if (x_[k] < limit) sink_.finished(x_[k], results_[k], index[k]);
        n_ = 0;
    }

  private:
    const Fractal& f_;
    RowSink& sink_;
    int n_ = 0;
    int32_t x_[max_lanes];
    IterateResult results_[max_lanes];
};

// Kind 0: each orbit alone, as iterate runs it.
template <class KeepGoing>
bool run_one_by_one(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
                    KeepGoing keep_going) {
    Finished done(f, sink);
    ValueStack stack;
    for (int32_t x = first; x < sink.limit(); ++x) {
        const float fx = static_cast<float>(x * static_cast<double>(sx) - 1.0);
        const IterateResult r = iterate(f, fx, fy, stack, keep_going);
        if (r.cut_short) {
            done.tell();
            return false;
        }
        done.add(x, r.count, r.z, r.c, r.maths_error);
    }
    done.tell();
    return true;
}

// Two lanes' values, the narrowest vector every CPU the engine runs on has,
// for the arithmetic of the rows in lanes: every operation on it is the
// same IEEE operation in each lane.
using LanePair = double __attribute__((vector_size(2 * sizeof(double))));
using LanePairMask = int64_t __attribute__((vector_size(2 * sizeof(double))));

[[gnu::always_inline]] inline LanePair pair_at(const double* p) {
    LanePair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void put(double* p, LanePair v) {
    std::memcpy(p, &v, sizeof v);
}
// fabs in each lane.
[[gnu::always_inline]] inline LanePair magnitude(LanePair v) {
    return reinterpret_cast<LanePair>(reinterpret_cast<LanePairMask>(v) &
                                      std::numeric_limits<int64_t>::max());
}
// a in the lanes of m, b in the others.
[[gnu::always_inline]] inline LanePair choose(LanePairMask m, LanePair a, LanePair b) {
    return reinterpret_cast<LanePair>((m & reinterpret_cast<LanePairMask>(a)) |
                                      (~m & reinterpret_cast<LanePairMask>(b)));
}
// The mask of lanes l and l + 1 of a bit set.
[[gnu::always_inline]] inline LanePairMask lanes_in(unsigned set, int l) {
    return LanePairMask{-static_cast<int64_t>(set >> l & 1),
                        -static_cast<int64_t>(set >> (l + 1) & 1)};
}

// One orbit step of every active lane, exactly as orbit<Kind> makes it.
// Kind 8: sin(Re z) and cos(Im z) on the lanes, then the step.
struct Step8 {
    static constexpr bool bounds_after = true;
    static constexpr bool fixed_points = false;
    void operator()(Complex* zz, const Complex* cc, const double* re, const double* im, bool*,
                    int lanes) const {
        double s[max_lanes], k[max_lanes];
        crmath::lanes::sin(re, s, lanes);
        crmath::lanes::cos(im, k, lanes);
        for (int i = 0; i < lanes; ++i) zz[i] = step8(zz[i], cc[i], s[i], k[i]);
    }
};

// Kind 5: c * cos z, cos z = (cos x cosh y, -sin x sinh y), the pairs on
// the lanes. cosh and sinh can overflow: a lane whose pair the maths layer
// would report marks its pixel (the thread keeps its errors, so the values
// go on as the library made them, as they would one pixel at a time).
struct Step5 {
    static constexpr bool bounds_after = true;
    static constexpr bool fixed_points = false;
    void operator()(Complex* zz, const Complex* cc, const double* re, const double* im, bool* error,
                    int lanes) const {
        double s[max_lanes], c[max_lanes], sh[max_lanes], ch[max_lanes];
        crmath::lanes::sincos(re, s, c, lanes);
        crmath::lanes::sinhcosh(im, sh, ch, lanes);
        for (int i = 0; i < lanes; ++i) {
            if (maths::fails(ch[i], im[i], 0.0) || maths::fails(sh[i], im[i], 0.0)) error[i] = true;
            zz[i] = cc[i] * Complex{c[i] * ch[i], -s[i] * sh[i]};
        }
    }
};

// Each lane runs one pixel's orbit<Kind> step for step: the escape test and
// the limit before each step, then the step on the lanes, then the bound. A
// finished lane takes the next pixel at once, so the lanes stay full until
// the row runs out. (An inactive lane computes on 0.) Where the Step says
// fixed points are common, an orbit that reaches one ends at once with the
// count it would reach step by step.
template <class Step, class KeepGoing>
bool run_lanes(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
               KeepGoing keep_going, Step&& step) {
    const int lanes = crmath::lanes::width();
    const uint32_t size = f.size;
    const double radius = f.bailout;
    const bool by_norm = f.norm_bailout;
    int32_t x[max_lanes];
    Complex zz[max_lanes], cc[max_lanes];
    uint32_t count[max_lanes];
    bool active[max_lanes], error[max_lanes];
    int32_t next = first;
    Finished done(f, sink);
    auto start = [&](int i) {
        active[i] = next < sink.limit();
        if (!active[i]) return;
        x[i] = next++;
        const float fx = static_cast<float>(x[i] * static_cast<double>(sx) - 1.0);
        zz[i] = point_at(f, fx, fy);
        cc[i] = f.julia ? f.chosen_c : zz[i];
        count[i] = 0;
        error[i] = false;
    };
    for (int i = 0; i < lanes; ++i) start(i);
    double re[max_lanes], im[max_lanes];
    for (;;) {
        if (!keep_going()) {
            done.tell();
            return false;
        }
        const int32_t limit = sink.limit();
        bool any = false;
        for (int i = 0; i < lanes; ++i) {
            while (active[i] &&
                   (x[i] >= limit || escaped(zz[i], by_norm, radius) || count[i] >= size)) {
                if (x[i] < limit) done.add(x[i], count[i], zz[i], cc[i], error[i]);
                start(i);
            }
            if (!active[i]) zz[i] = cc[i] = complex_zero;
            any = any || active[i];
            re[i] = zz[i].re;
            im[i] = zz[i].im;
        }
        if (!any) {
            done.tell();
            return true;
        }
        step(zz, cc, re, im, error, lanes);
        for (int i = 0; i < lanes; ++i) {
            if (!active[i]) continue;
            if constexpr (Step::bounds_after) bound(zz[i], radius);
            ++count[i];
            // A step is a function of z and c alone: one that leaves z as
            // it was (to the bit) leaves it so until the orbit's end, with
            // the same maths errors, if any.
            if constexpr (Step::fixed_points)
                if (bits::bit_cast<uint64_t>(zz[i].re) == bits::bit_cast<uint64_t>(re[i]) &&
                    bits::bit_cast<uint64_t>(zz[i].im) == bits::bit_cast<uint64_t>(im[i]))
                    count[i] = size;
        }
    }
}

}  // namespace

namespace {

// Kind 9: the formula program of every active lane in step, op code by op
// code, on stacks kept slot by slot as arrays over the lanes (the real parts
// apart from the imaginary ones), so that each op code is one short loop
// across the lanes and each real function one call for all of them.
//
// Every running lane's stack has the same top at every op code. Only a push
// acts on an empty stack, and the one op code whose effect on the top
// depends on a value (a division skips a zero divisor) never meets one: the
// bound after every op code ends the program of a value with a part below
// 1e-6, so a running lane's top is never zero. A lane whose value is bounded
// stops there with that value, as one pixel's program does, while the
// others go on; its slots then hold values nobody reads, and its arguments
// to the real functions are replaced by 1 to keep those calls cheap.
// Errors are the thread's to keep: a running lane whose call the maths layer
// would report marks its pixel.
class Step9 {
  public:
    static constexpr bool bounds_after = false;
    // Orbits that end at a fixed point are common: where a program pushes
    // z, a z the bound made zero stays zero.
    static constexpr bool fixed_points = true;
    explicit Step9(const Fractal& f) : f_(f), inverse_p_(complex_one / f.p) {}

    void operator()(Complex* zz, const Complex* cc, const double*, const double*, bool* error,
                    int lanes) {
        // (Every slot is written two lanes at a time, as the bound reads it:
        // a load the CPU cannot take from one store waits for the stores.)
        for (int l = 0; l < L; l += 2) {
            put(zr_ + l, LanePair{zz[l].re, zz[l + 1].re});
            put(zi_ + l, LanePair{zz[l].im, zz[l + 1].im});
            put(cr_ + l, LanePair{cc[l].re, cc[l + 1].re});
            put(ci_ + l, LanePair{cc[l].im, cc[l + 1].im});
        }
        lanes_ = lanes;
        all_ = (1u << lanes) - 1;
        running_ = all_;
        failed_ = 0;
        int16_t top = -1;
        for (int16_t i = 0; i < f_.program_length && running_ != 0; ++i) {
            const int16_t op = f_.program[i];
            // Only a push can act on an empty stack.
            if (top < 0 && (op < 0 || op > 2)) continue;
            top = apply(i, op, top);
            bound(top);
        }
        for (int l = 0; l < lanes; ++l)
            if (failed_ >> l & 1) error[l] = true;
        if (top < 0) return;
        for (int l = 0; l < lanes; ++l) {
            const bool runs = running_ >> l & 1;
            zz[l] = Complex{runs ? re_[top][l] : end_re_[l], runs ? im_[top][l] : end_im_[l]};
        }
    }

  private:
    static constexpr int L = max_lanes;

    // bound() on the top of every running lane; a lane whose value it
    // replaces stops with that value. In a branch-free pass over the lanes
    // first: most op codes bound no lane.
    void bound(int16_t top) {
        const double* re = re_[top];
        const double* im = im_[top];
        unsigned hit = 0;
        for (int l = 0; l < L; l += 2) {
            const LanePair a = magnitude(pair_at(re + l)), b = magnitude(pair_at(im + l));
            const LanePairMask out = (a < 1e-6) | (b < 1e-6) | (a > 100.0) | (b > 100.0);
            hit |= static_cast<unsigned>((out[0] & 1) | (out[1] & 2)) << l;
        }
        hit &= running_;
        if (hit == 0) return;
        running_ &= ~hit;
        for (int l = 0; l < L; ++l) {
            if (!(hit >> l & 1)) continue;
            const bool small = std::fabs(re[l]) < 1e-6 || std::fabs(im[l]) < 1e-6;
            end_re_[l] = end_im_[l] = small ? 0.0 : f_.bailout;
        }
    }

    // Op code op, the i-th of the program, on every lane; returns the new top.
    int16_t apply(int16_t i, int16_t op, int16_t top) {
        double* vr = re_[top < 0 ? 0 : top];
        double* vi = im_[top < 0 ? 0 : top];
        // The value below the top, where there is one.
        double* ur = re_[top < 1 ? 0 : top - 1];
        double* ui = im_[top < 1 ? 0 : top - 1];
        switch (op) {
            case 0:
                push(zr_, zi_, top);
                return static_cast<int16_t>(top + 1);
            case 1:
                push(cr_, ci_, top);
                return static_cast<int16_t>(top + 1);
            case 2: {
                const double a = static_cast<double>(f_.constants[(2 * i) % 50]);
                const double b = static_cast<double>(f_.constants[(2 * i + 1) % 50]);
                double* r = re_[top + 1];
                double* m = im_[top + 1];
                for (int l = 0; l < L; l += 2) {
                    put(r + l, LanePair{a, a});
                    put(m + l, LanePair{b, b});
                }
                return static_cast<int16_t>(top + 1);
            }
            case 3:
                if (top >= 1) {
                    for (int l = 0; l < L; l += 2) {
                        put(ur + l, pair_at(ur + l) + pair_at(vr + l));
                        put(ui + l, pair_at(ui + l) + pair_at(vi + l));
                    }
                    return static_cast<int16_t>(top - 1);
                }
                for (int l = 0; l < L; l += 2) {
                    put(vr + l, pair_at(vr + l) + pair_at(vr + l));
                    put(vi + l, pair_at(vi + l) + pair_at(vi + l));
                }
                return top;
            case 4:
                if (top >= 1) {
                    multiply(vr, vi, ur, ui, ur, ui);
                    return static_cast<int16_t>(top - 1);
                }
                multiply(vr, vi, vr, vi, vr, vi);
                return top;
            case 5:
                // The top is never zero (see above): the division always
                // happens.
                if (top >= 1) {
                    divide(ur, ui, vr, vi, ur, ui);
                    return static_cast<int16_t>(top - 1);
                }
                reciprocal(vr, vi);
                return top;
            case 6:
                if (top >= 1) {
                    for (int l = 0; l < L; l += 2) {
                        put(ur + l, pair_at(vr + l) - pair_at(ur + l));
                        put(ui + l, pair_at(vi + l) - pair_at(ui + l));
                    }
                    return static_cast<int16_t>(top - 1);
                }
                for (int l = 0; l < L; l += 2) {
                    put(vr + l, -pair_at(vr + l));
                    put(vi + l, -pair_at(vi + l));
                }
                return top;
            case 7:
                multiply(vr, vi, vr, vi, vr, vi);
                return top;
            case 8:
                real_power(vr, vi, 1.5);
                return top;
            case 9:
                complex_power(vr, vi, f_.p);
                return top;
            case 10:
                // guarded_power(top, below) replaces below, or top itself.
                if (top >= 1) {
                    guarded_power(vr, vi, ur, ui);
                    return static_cast<int16_t>(top - 1);
                }
                guarded_power(vr, vi, vr, vi);
                return top;
            case 11:
                complex_power(vr, vi, inverse_p_);
                return top;
            case 12:
                square_root(vr, vi);
                return top;
            case 13:
                for (int l = 0; l < L; l += 2) put(vi + l, -pair_at(vi + l));
                return top;
            case 14:
            case 18:
            case 19:
            case 20:
            case 23:
            case 24:
                circular(op, vr, vi);
                return top;
            case 15:
                for (int l = 0; l < L; l += 2) {
                    const LanePair t = pair_at(vr + l);
                    put(vr + l, pair_at(vi + l));
                    put(vi + l, t);
                }
                return top;
            case 16:
                for (int l = 0; l < L; l += 2) put(vi + l, LanePair{0.0, 0.0});
                return top;
            case 17:
                for (int l = 0; l < L; l += 2) {
                    put(vr + l, pair_at(vi + l));
                    put(vi + l, LanePair{0.0, 0.0});
                }
                return top;
            case 21:
                exponential(vr, vi);
                return top;
            case 22:
                logarithm(vr, vi);
                return top;
            case 25:
                // The top is never zero (see above): 1 / top always.
                reciprocal(vr, vi);
                return top;
            default:
                return top;
        }
    }

    void push(const double* re, const double* im, int16_t top) {
        std::memcpy(re_[top + 1], re, sizeof re_[0]);
        std::memcpy(im_[top + 1], im, sizeof im_[0]);
    }

    // o = a * b, written out as Complex's product (o may be a or b).
    static void multiply(const double* ar, const double* ai, const double* br, const double* bi,
                         double* or_, double* oi) {
        for (int l = 0; l < L; l += 2) {
            const LanePair xr = pair_at(ar + l), xi = pair_at(ai + l), yr = pair_at(br + l),
                           yi = pair_at(bi + l);
            put(or_ + l, xr * yr - xi * yi);
            put(oi + l, xr * yi + xi * yr);
        }
    }
    // o = x / y for two lanes, written out as Complex's quotient.
    static void quotient(LanePair xr, LanePair xi, LanePair yr, LanePair yi, double* or_,
                         double* oi) {
        const LanePair n = yr * yr + yi * yi;
        put(or_, (xr * yr + xi * yi) / n);
        put(oi, (xi * yr - xr * yi) / n);
    }
    // o = a / b (o may be a or b).
    static void divide(const double* ar, const double* ai, const double* br, const double* bi,
                       double* or_, double* oi) {
        for (int l = 0; l < L; l += 2)
            quotient(pair_at(ar + l), pair_at(ai + l), pair_at(br + l), pair_at(bi + l), or_ + l,
                     oi + l);
    }
    // v = complex_one / v, the quotient written out with its 1 and 0.
    static void reciprocal(double* vr, double* vi) {
        for (int l = 0; l < L; l += 2) {
            const LanePair yr = pair_at(vr + l), yi = pair_at(vi + l);
            const LanePair n = yr * yr + yi * yi;
            put(vr + l, (1.0 * yr + 0.0 * yi) / n);
            put(vi + l, (0.0 * yr - 1.0 * yi) / n);
        }
    }

    // The lanes among `lanes` whose call failed (maths::fails), marked
    // where they still run.
    void mark(unsigned lanes) { failed_ |= lanes & running_; }

    // The arguments v of the real functions: v itself when every lane runs,
    // else x_ with 1 in the lanes that have stopped (always x_ when `copy`:
    // the caller changes it).
    void arguments(const double* vr, const double* vi, bool copy, const double*& xr,
                   const double*& xi) {
        if (running_ == all_ && !copy) {
            xr = vr;
            xi = vi;
            return;
        }
        for (int l = 0; l < L; l += 2) {
            const LanePairMask runs = lanes_in(running_, l);
            put(xr_ + l, choose(runs, pair_at(vr + l), LanePair{1.0, 1.0}));
            put(xi_ + l, choose(runs, pair_at(vi + l), LanePair{1.0, 1.0}));
        }
        xr = xr_;
        xi = xi_;
    }
    // a_ = |v|, b_ = arg v (of the arguments() of v).
    void modulus_and_argument(const double* vr, const double* vi) {
        const double *xr, *xi;
        arguments(vr, vi, false, xr, xi);
        modulus_and_argument_of(xr, xi);
    }
    // a_ = |x| = maths::sqrt(re*re + im*im); b_ = arg x.
    void modulus_and_argument_of(const double* xr, const double* xi) {
        unsigned failed = 0;
        for (int l = 0; l < L; l += 2) {
            const LanePair r = pair_at(xr + l), i = pair_at(xi + l);
            const LanePair n = r * r + i * i;
            const LanePair a{std::sqrt(n[0]), std::sqrt(n[1])};
            put(a_ + l, a);
            failed |= (unsigned(maths::fails(a[0], n[0], 0.0)) |
                       unsigned(maths::fails(a[1], n[1], 0.0)) << 1)
                      << l;
        }
        mark(failed);
        crmath::lanes::atan2(xi, xr, b_, lanes_);
    }

    // pow(v, d): pow(|v|, d) * (cos(d*arg), sin(d*arg)).
    void real_power(double* vr, double* vi, double d) {
        modulus_and_argument(vr, vi);
        for (int l = 0; l < L; l += 2) put(t_ + l, LanePair{d, d});
        crmath::lanes::pow(a_, t_, g_, lanes_);
        unsigned failed = 0;
        for (int l = 0; l < L; ++l) failed |= unsigned(maths::fails(g_[l], a_[l], d)) << l;
        mark(failed);
        for (int l = 0; l < L; l += 2) put(t_ + l, d * pair_at(b_ + l));
        polar(vr, vi);
    }

    // sqrt v = sqrt(|v|) * (cos(arg/2), sin(arg/2))
    void square_root(double* vr, double* vi) {
        modulus_and_argument(vr, vi);
        unsigned failed = 0;
        for (int l = 0; l < L; ++l) {
            g_[l] = std::sqrt(a_[l]);
            failed |= unsigned(maths::fails(g_[l], a_[l], 0.0)) << l;
        }
        mark(failed);
        for (int l = 0; l < L; l += 2) put(t_ + l, pair_at(b_ + l) / 2.0);
        polar(vr, vi);
    }

    // log v = (log |v|, atan2(im, re)) where v is not zero, else zero.
    void logarithm(double* vr, double* vi) {
        modulus_and_argument(vr, vi);
        crmath::lanes::log(a_, g_, lanes_);
        unsigned failed = 0;
        for (int l = 0; l < L; ++l) {
            const bool nonzero = vr[l] != 0.0 || vi[l] != 0.0;
            failed |= unsigned(nonzero && maths::fails(g_[l], a_[l], 0.0)) << l;
        }
        mark(failed);
        for (int l = 0; l < L; l += 2) {
            const LanePair r = pair_at(vr + l), i = pair_at(vi + l);
            const LanePairMask nonzero = (r != 0.0) | (i != 0.0);
            put(vr + l, choose(nonzero, pair_at(g_ + l), LanePair{0.0, 0.0}));
            put(vi + l, choose(nonzero, pair_at(b_ + l), LanePair{0.0, 0.0}));
        }
    }

    // v = g_ (cos t_, sin t_).
    void polar(double* vr, double* vi) {
        crmath::lanes::sincos(t_, s_, c_, lanes_);
        scaled(vr, vi);
    }
    // v = (g_ c_, g_ s_), except in the lanes of keep.
    void scaled(double* vr, double* vi, unsigned keep = 0) {
        for (int l = 0; l < L; l += 2) {
            const LanePair g = pair_at(g_ + l);
            const LanePairMask m = lanes_in(keep, l);
            put(vr + l, choose(m, pair_at(vr + l), g * pair_at(c_ + l)));
            put(vi + l, choose(m, pair_at(vi + l), g * pair_at(s_ + l)));
        }
    }

    // exp v = (exp(re) cos(im), exp(re) sin(im)) where no part exceeds 100.
    void exponential(double* vr, double* vi) {
        const double *xr, *xi;
        arguments(vr, vi, true, xr, xi);
        unsigned keep = 0;
        for (int l = 0; l < L; l += 2) {
            const LanePair r = pair_at(xr_ + l), i = pair_at(xi_ + l);
            const LanePairMask m = (r > 100.0) | (i > 100.0);
            keep |= static_cast<unsigned>((m[0] & 1) | (m[1] & 2)) << l;
            put(xr_ + l, choose(m, LanePair{1.0, 1.0}, r));
            put(xi_ + l, choose(m, LanePair{1.0, 1.0}, i));
        }
        crmath::lanes::exp(xr_, g_, lanes_);
        crmath::lanes::sincos(xi_, s_, c_, lanes_);
        unsigned failed = 0;
        for (int l = 0; l < L; ++l) failed |= unsigned(maths::fails(g_[l], xr_[l], 0.0)) << l;
        mark(failed & ~keep);
        scaled(vr, vi, keep);
    }

    // o = guarded_power(b, o).
    void guarded_power(const double* br, const double* bi, double* or_, double* oi) {
        unsigned zero = 0;
        for (int l = 0; l < L; l += 2) {
            const LanePair er = pair_at(or_ + l), ei = pair_at(oi + l);
            put(wr_ + l, er);
            put(wi_ + l, ei);
            const LanePairMask zero_base = (pair_at(br + l) == 0.0) & (pair_at(bi + l) == 0.0);
            const LanePairMask zero_exponent = (er == 0.0) & (ei == 0.0);
            const LanePair mr = magnitude(er), mi = magnitude(ei);
            const LanePairMask m = (zero_base & zero_exponent) | (mi > 100.0) | (mr > 100.0) |
                                   (mi < 0.01) | (mr < 0.01);
            zero |= static_cast<unsigned>((m[0] & 1) | (m[1] & 2)) << l;
        }
        power(br, bi, zero, or_, oi);
    }
    // v = pow(v, w) for one w on every lane.
    void complex_power(double* vr, double* vi, const Complex& w) {
        for (int l = 0; l < L; l += 2) {
            put(wr_ + l, LanePair{w.re, w.re});
            put(wi_ + l, LanePair{w.im, w.im});
        }
        power(vr, vi, 0, vr, vi);
    }
    // o = pow(b, w) = exp(w * log b), zero when b is zero and Re w > 0 and
    // in the lanes of `zero`; the exponents in wr_, wi_ (o may be b).
    void power(const double* br, const double* bi, unsigned zero, double* or_, double* oi) {
        const double *xr, *xi;
        arguments(br, bi, true, xr, xi);
        // The lanes that give zero compute exp(0 * log 1).
        zero |= ~running_;
        for (int l = 0; l < L; l += 2) {
            const LanePair r = pair_at(xr_ + l), i = pair_at(xi_ + l), wr = pair_at(wr_ + l);
            const LanePairMask m = lanes_in(zero, l) | ((r == 0.0) & (i == 0.0) & (wr > 0.0));
            zero |= static_cast<unsigned>((m[0] & 1) | (m[1] & 2)) << l;
            put(xr_ + l, choose(m, LanePair{1.0, 1.0}, r));
            put(xi_ + l, choose(m, LanePair{1.0, 1.0}, i));
            put(wr_ + l, choose(m, LanePair{0.0, 0.0}, wr));
            put(wi_ + l, choose(m, LanePair{0.0, 0.0}, pair_at(wi_ + l)));
        }
        // log b
        modulus_and_argument_of(xr_, xi_);
        crmath::lanes::log(a_, g_, lanes_);
        unsigned failed = 0;
        for (int l = 0; l < L; ++l) failed |= unsigned(maths::fails(g_[l], a_[l], 0.0)) << l;
        // w * log b
        for (int l = 0; l < L; l += 2) {
            const LanePair wr = pair_at(wr_ + l), wi = pair_at(wi_ + l), gr = pair_at(g_ + l),
                           gi = pair_at(b_ + l);
            put(t_ + l, wr * gr - wi * gi);
            put(u_ + l, wr * gi + wi * gr);
        }
        // exp(w * log b)
        crmath::lanes::exp(t_, g_, lanes_);
        crmath::lanes::sincos(u_, s_, c_, lanes_);
        for (int l = 0; l < L; ++l) failed |= unsigned(maths::fails(g_[l], t_[l], 0.0)) << l;
        mark(failed & ~zero);
        for (int l = 0; l < L; l += 2) {
            const LanePair g = pair_at(g_ + l);
            const LanePairMask m = lanes_in(zero, l);
            put(or_ + l, choose(m, LanePair{0.0, 0.0}, g * pair_at(c_ + l)));
            put(oi + l, choose(m, LanePair{0.0, 0.0}, g * pair_at(s_ + l)));
        }
    }

    // cosh, sinh, tanh (sinh and cosh of the real part, sin and cos of the
    // imaginary one) and tan, cos, sin (the other way round).
    void circular(int16_t op, double* vr, double* vi) {
        const double *xr, *xi;
        arguments(vr, vi, false, xr, xi);
        const bool hyperbolic_of_re = op == 14 || op == 18 || op == 19;
        const double* x = hyperbolic_of_re ? xi : xr;
        const double* y = hyperbolic_of_re ? xr : xi;
        crmath::lanes::sincos(x, s_, c_, lanes_);
        crmath::lanes::sinhcosh(y, t_, u_, lanes_);
        unsigned failed = 0;
        for (int l = 0; l < L; ++l)
            failed |= unsigned(maths::fails(u_[l], y[l], 0.0) || maths::fails(t_[l], y[l], 0.0))
                      << l;
        mark(failed);
        for (int l = 0; l < L; l += 2) {
            const LanePair s = pair_at(s_ + l), c = pair_at(c_ + l), sh = pair_at(t_ + l),
                           ch = pair_at(u_ + l);
            switch (op) {
                case 14:
                    put(vr + l, ch * c);
                    put(vi + l, sh * s);
                    break;
                case 18:
                    put(vr + l, sh * c);
                    put(vi + l, ch * s);
                    break;
                case 19:
                    quotient(sh * c, ch * s, ch * c, sh * s, vr + l, vi + l);
                    break;
                case 20:
                    quotient(s * ch, c * sh, c * ch, -s * sh, vr + l, vi + l);
                    break;
                case 23:
                    put(vr + l, c * ch);
                    put(vi + l, -s * sh);
                    break;
                default:
                    put(vr + l, s * ch);
                    put(vi + l, c * sh);
                    break;
            }
        }
    }

    const Fractal& f_;
    const Complex inverse_p_;
    int lanes_ = 0;
    // Bit l for lane l: every lane in use, those still running their
    // program, those whose calls failed.
    unsigned all_ = 0, running_ = 0, failed_ = 0;
    // The stacks: slot k of lane l is (re_[k][l], im_[k][l]).
    alignas(64) double re_[ValueStack::capacity][L] = {};
    alignas(64) double im_[ValueStack::capacity][L] = {};
    // z and c of each lane, and the value a stopped lane stopped with.
    alignas(64) double zr_[L] = {}, zi_[L] = {}, cr_[L] = {}, ci_[L] = {};
    double end_re_[L] = {}, end_im_[L] = {};
    // The arguments and results of the real functions.
    alignas(64) double xr_[L] = {}, xi_[L] = {}, wr_[L] = {}, wi_[L] = {}, a_[L] = {}, b_[L] = {},
                       g_[L] = {}, t_[L] = {}, u_[L] = {}, s_[L] = {}, c_[L] = {};
};
}  // namespace

template <class KeepGoing>
bool iterate_row(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
                 KeepGoing keep_going) {
    if (f.kind == 0) return run_one_by_one(f, fy, sx, first, sink, keep_going);
    if (f.kind == 5) return run_lanes(f, fy, sx, first, sink, keep_going, Step5{});
    if (f.kind == 9) return run_lanes(f, fy, sx, first, sink, keep_going, Step9{f});
    return run_lanes(f, fy, sx, first, sink, keep_going, Step8{});
}

template bool iterate_row(const Fractal&, float, float, int32_t, RowSink&, UntilMessage);
template bool iterate_row(const Fractal&, float, float, int32_t, RowSink&, UntilStopped);

}  // namespace pixel
