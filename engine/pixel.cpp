#include "engine/pixel.h"

#include "engine/extended.h"
#include "foundation/crmath_lanes.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace pixel {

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

// Whether the orbit has left the bailout region (a NaN has).
inline bool escaped(const Complex& zz, bool by_norm, double radius) {
    if (by_norm) return !(norm(zz) < radius);
    return !(std::fabs(zz.re) < radius && std::fabs(zz.im) < radius);
}

// Kind 8's step from s = sin(Re z) and k = cos(Im z).
inline Complex step8(const Complex& zz, const Complex& cc, double s, double k) {
    const Complex squared = zz * zz;
    const Complex cz = cc * zz;
    return Complex{squared.re * s + cz.re * k + cc.re, squared.im * s + cz.im * k + cc.im};
}

// The point at the normalised screen position (fx, fy).
inline Complex point_at(const Fractal& f, float fx, float fy) {
    return Complex{static_cast<double>(f.half_width) * fx + static_cast<double>(f.centre_x),
                   static_cast<double>(f.half_height) * fy + static_cast<double>(f.centre_y)};
}

// The orbit runs on local copies (keep_going() may be opaque to the
// compiler, which would otherwise reload every parameter after each call).
template <int Kind, class KeepGoing>
IterateResult orbit(const Fractal& f, Complex zz, const Complex cc, ValueStack& stack,
                    KeepGoing keep_going) {
    const uint32_t size = f.size;
    const double radius = f.bailout;
    const bool by_norm = f.norm_bailout;
    const Complex q = f.q;
    IterateResult result;
    uint32_t count = 0;
    for (;;) {
        if (!keep_going()) {
            result.cut_short = true;
            break;
        }
        if (escaped(zz, by_norm, radius) || count >= size) break;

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
            zz = step8(zz, cc, maths::sin(zz.re), maths::cos(zz.im));
        } else if constexpr (Kind == 9) {
            run_program(f, stack, zz, cc);
            if (stack.top >= 0) zz = stack.top_value();
        }
        if constexpr (Kind != 9) bound(zz, radius);
        ++count;
    }
    result.count = count;
    result.z = zz;
    result.c = cc;
    return result;
}

}  // namespace

Complex guarded_power(const Complex& b, const Complex& e) {
    if (!b.nonzero() && !e.nonzero()) return complex_zero;
    if (std::fabs(e.im) > 100 || std::fabs(e.re) > 100 || std::fabs(e.im) < 0.01 ||
        std::fabs(e.re) < 0.01)
        return complex_zero;
    return pow(b, e);
}

template <class KeepGoing>
IterateResult iterate(const Fractal& f, float fx, float fy, ValueStack& stack,
                      KeepGoing keep_going) {
    const Complex point = point_at(f, fx, fy);
    const Complex c = f.julia ? f.chosen_c : point;
    switch (f.kind) {
        case 0:
            return orbit<0>(f, point, c, stack, keep_going);
        case 1:
            return orbit<1>(f, point, c, stack, keep_going);
        case 2:
            return orbit<2>(f, point, c, stack, keep_going);
        case 3:
            return orbit<3>(f, point, c, stack, keep_going);
        case 4:
            return orbit<4>(f, point, c, stack, keep_going);
        case 5:
            return orbit<5>(f, point, c, stack, keep_going);
        case 6:
            return orbit<6>(f, point, c, stack, keep_going);
        case 7:
            return orbit<7>(f, point, c, stack, keep_going);
        case 8:
            return orbit<8>(f, point, c, stack, keep_going);
        case 9:
            return orbit<9>(f, point, c, stack, keep_going);
        default:
            return orbit<-1>(f, point, c, stack, keep_going);
    }
}

template IterateResult iterate(const Fractal&, float, float, ValueStack&, NeverStop);
template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilMessage);
template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilStopped);

bool row_in_lanes(const Fractal& f) {
    return (f.kind == 5 || f.kind == 8 || f.kind == 9) && crmath::lanes::width() > 1;
}

namespace {

constexpr int max_lanes = crmath::lanes::max_width;

// One orbit step of every active lane, exactly as orbit<Kind> makes it.
// Kind 8: sin(Re z) and cos(Im z) on the lanes, then the step.
struct Step8 {
    static constexpr bool bounds_after = true;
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
// the row runs out. (An inactive lane computes on 0.)
template <class Step>
bool run_lanes(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
               UntilStopped keep_going, Step&& step) {
    const int lanes = crmath::lanes::width();
    const uint32_t size = f.size;
    const double radius = f.bailout;
    const bool by_norm = f.norm_bailout;
    int32_t x[max_lanes];
    Complex zz[max_lanes], cc[max_lanes];
    uint32_t count[max_lanes];
    bool active[max_lanes], error[max_lanes];
    int32_t next = first;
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
        if (!keep_going()) return false;
        const int32_t limit = sink.limit();
        bool any = false;
        for (int i = 0; i < lanes; ++i) {
            while (active[i] &&
                   (x[i] >= limit || escaped(zz[i], by_norm, radius) || count[i] >= size)) {
                if (x[i] < limit) {
                    IterateResult r;
                    r.count = count[i];
                    r.z = zz[i];
                    r.c = cc[i];
                    r.maths_error = error[i];
                    sink.finished(x[i], r);
                }
                start(i);
            }
            if (!active[i]) zz[i] = cc[i] = complex_zero;
            any = any || active[i];
            re[i] = zz[i].re;
            im[i] = zz[i].im;
        }
        if (!any) return true;
        step(zz, cc, re, im, error, lanes);
        for (int i = 0; i < lanes; ++i) {
            if (!active[i]) continue;
            if constexpr (Step::bounds_after) bound(zz[i], radius);
            ++count[i];
        }
    }
}

}  // namespace

namespace {

// One op code of a program (the i-th) on the stack v with its top; returns
// the new top.
[[gnu::always_inline]] inline int16_t apply_op(const Fractal& f, int16_t i, int16_t op, Complex* v,
                                               int16_t top, const Complex& zz, const Complex& cc) {
    switch (op) {
        case 0:
            v[++top] = zz;
            break;
        case 1:
            v[++top] = cc;
            break;
        case 2:
            v[++top] = Complex{static_cast<double>(f.constants[(2 * i) % 50]),
                               static_cast<double>(f.constants[(2 * i + 1) % 50])};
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
            v[top] = pow(v[top], f.p);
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
            v[top] = pow(v[top], complex_one / f.p);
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
    return top;
}

}  // namespace

void run_program(const Fractal& f, ValueStack& stack, const Complex& zz, const Complex& cc) {
    Complex* v = stack.values;
    const int16_t length = f.program_length;
    int16_t top = -1;
    for (int16_t i = 0; i < length; ++i) {
        const int16_t op = f.program[i];
        // Only a push can act on an empty stack.
        if (top < 0 && (op < 0 || op > 2)) continue;
        top = apply_op(f, i, op, v, top, zz, cc);
        if (bound(v[top], f.bailout)) break;
    }
    stack.top = top;
}

namespace {

// Kind 9: the formula program of every active lane in step, op code by op
// code, each lane with its own stack. The op codes whose real functions
// the lanes have (the trigonometric and hyperbolic ones, exp, log, sqrt and
// the powers) gather their arguments from the lanes that run them and
// finish lane by lane with the formulas of foundation/complex.h; the rest
// run lane by lane as one pixel runs them. A lane's program ends where its
// value is bounded, as one pixel's does. Errors are the thread's to keep:
// a lane whose call fails marks its pixel.
class Step9 {
  public:
    static constexpr bool bounds_after = false;
    explicit Step9(const Fractal& f) : f_(f), inverse_p_(complex_one / f.p) {}

    void operator()(Complex* zz, const Complex* cc, const double*, const double*, bool* error,
                    int lanes) {
        bool flag = false;
        bool* const previous = maths::keep_errors_in(&flag);
        int16_t top[max_lanes];
        bool running[max_lanes];
        for (int l = 0; l < lanes; ++l) {
            top[l] = -1;
            running[l] = true;
        }
        for (int16_t i = 0; i < f_.program_length; ++i) {
            const int16_t op = f_.program[i];
            // The lanes that run this op code (only a push acts on an empty
            // stack), and their values.
            int n = 0;
            int which[max_lanes];
            Complex* value[max_lanes];
            for (int l = 0; l < lanes; ++l) {
                if (!running[l] || (top[l] < 0 && (op < 0 || op > 2))) continue;
                which[n] = l;
                value[n++] = &stacks_[l][top[l] < 0 ? 0 : top[l]];
            }
            if (n == 0) continue;
            if (!on_lanes(op, value, which, top, error, n, flag)) {
                for (int k = 0; k < n; ++k) {
                    const int l = which[k];
                    flag = false;
                    top[l] = apply_op(f_, i, op, stacks_[l], top[l], zz[l], cc[l]);
                    if (flag) error[l] = true;
                }
            }
            for (int k = 0; k < n; ++k) {
                const int l = which[k];
                if (bound(stacks_[l][top[l]], f_.bailout)) running[l] = false;
            }
        }
        maths::keep_errors_in(previous);
        for (int l = 0; l < lanes; ++l)
            if (top[l] >= 0) zz[l] = stacks_[l][top[l]];
    }

  private:
    // Runs op on the lanes when it is one of theirs; false otherwise.
    bool on_lanes(int16_t op, Complex* const* value, const int* which, int16_t* top, bool* error,
                  int n, bool& flag) {
        switch (op) {
            case 8:
                real_power(value, which, error, n, flag, 1.5);
                return true;
            case 9:
                for (int k = 0; k < n; ++k) exponent_[k] = f_.p;
                complex_power(value, value, which, error, n, flag);
                return true;
            case 10: {
                // guarded_power(top, below) replaces below, or top itself.
                Complex* base[max_lanes];
                Complex* out[max_lanes];
                for (int k = 0; k < n; ++k) {
                    const int l = which[k];
                    base[k] = value[k];
                    out[k] = top[l] >= 1 ? value[k] - 1 : value[k];
                    exponent_[k] = *out[k];
                    guarded_[k] = guarded_zero(*base[k], exponent_[k]);
                }
                complex_power(base, out, which, error, n, flag, true);
                for (int k = 0; k < n; ++k)
                    if (top[which[k]] >= 1) --top[which[k]];
                return true;
            }
            case 11:
                for (int k = 0; k < n; ++k) exponent_[k] = inverse_p_;
                complex_power(value, value, which, error, n, flag);
                return true;
            case 12:
                square_root(value, which, error, n, flag);
                return true;
            case 14:
            case 18:
            case 19:
            case 20:
            case 23:
            case 24:
                circular(op, value, which, error, n);
                return true;
            case 21:
                exponential(value, which, error, n);
                return true;
            case 22:
                logarithm(value, which, error, n, flag);
                return true;
            default:
                return false;
        }
    }

    // guarded_power's zero cases.
    static bool guarded_zero(const Complex& b, const Complex& e) {
        if (!b.nonzero() && !e.nonzero()) return true;
        return std::fabs(e.im) > 100 || std::fabs(e.re) > 100 || std::fabs(e.im) < 0.01 ||
               std::fabs(e.re) < 0.01;
    }

    // abs(z) of each lane, its maths errors marked.
    void moduli(Complex* const* value, const int* which, bool* error, int n, bool& flag) {
        for (int k = 0; k < n; ++k) {
            flag = false;
            a_[k] = abs(*value[k]);
            if (flag) error[which[k]] = true;
        }
    }
    // arg(z) of each lane.
    void arguments(Complex* const* value, int n) {
        for (int k = 0; k < n; ++k) {
            re_[k] = value[k]->re;
            im_[k] = value[k]->im;
        }
        crmath::lanes::atan2(im_, re_, b_, n);
    }

    // pow(z, d): pow(|z|, d) * (cos(d*arg), sin(d*arg)).
    void real_power(Complex* const* value, const int* which, bool* error, int n, bool& flag,
                    double d) {
        moduli(value, which, error, n, flag);
        for (int k = 0; k < n; ++k) {
            flag = false;
            a_[k] = maths::pow(a_[k], d);
            if (flag) error[which[k]] = true;
        }
        arguments(value, n);
        for (int k = 0; k < n; ++k) b_[k] = d * b_[k];
        crmath::lanes::sincos(b_, s_, c_, n);
        for (int k = 0; k < n; ++k) *value[k] = {a_[k] * c_[k], a_[k] * s_[k]};
    }

    // sqrt z = sqrt(|z|) * (cos(arg/2), sin(arg/2))
    void square_root(Complex* const* value, const int* which, bool* error, int n, bool& flag) {
        moduli(value, which, error, n, flag);
        for (int k = 0; k < n; ++k) {
            flag = false;
            a_[k] = maths::sqrt(a_[k]);
            if (flag) error[which[k]] = true;
        }
        arguments(value, n);
        for (int k = 0; k < n; ++k) b_[k] = b_[k] / 2;
        crmath::lanes::sincos(b_, s_, c_, n);
        for (int k = 0; k < n; ++k) *value[k] = {a_[k] * c_[k], a_[k] * s_[k]};
    }

    // log z = (log |z|, atan2(im, re)) where z is not zero, else zero.
    void logarithm(Complex* const* value, const int* which, bool* error, int n, bool& flag) {
        moduli(value, which, error, n, flag);
        crmath::lanes::log(a_, c_, n);
        arguments(value, n);
        for (int k = 0; k < n; ++k) {
            if (!value[k]->nonzero()) {
                *value[k] = complex_zero;
                continue;
            }
            if (maths::fails(c_[k], a_[k], 0.0)) error[which[k]] = true;
            *value[k] = {c_[k], b_[k]};
        }
    }

    // exp z = (exp(re) cos(im), exp(re) sin(im)) where no part exceeds 100.
    void exponential(Complex* const* value, const int* which, bool* error, int n) {
        for (int k = 0; k < n; ++k) {
            re_[k] = value[k]->re;
            im_[k] = value[k]->im;
        }
        crmath::lanes::exp(re_, a_, n);
        crmath::lanes::sincos(im_, s_, c_, n);
        for (int k = 0; k < n; ++k) {
            if (re_[k] > 100 || im_[k] > 100) continue;
            if (maths::fails(a_[k], re_[k], 0.0)) error[which[k]] = true;
            *value[k] = {a_[k] * c_[k], a_[k] * s_[k]};
        }
    }

    // pow(b, w) = exp(w * log b), zero when b is zero and Re w > 0; the
    // exponents in exponent_. With `guarded`, guarded_[k] lanes give zero.
    void complex_power(Complex* const* base, Complex* const* out, const int* which, bool* error,
                       int n, bool& flag, bool guarded = false) {
        Complex* b[max_lanes];
        Complex* o[max_lanes];
        Complex w[max_lanes];
        int lane[max_lanes];
        int m = 0;
        for (int k = 0; k < n; ++k) {
            if ((guarded && guarded_[k]) || (!base[k]->nonzero() && exponent_[k].re > 0)) {
                *out[k] = complex_zero;
                continue;
            }
            b[m] = base[k];
            o[m] = out[k];
            w[m] = exponent_[k];
            lane[m++] = which[k];
        }
        if (m == 0) return;
        // log b
        moduli(b, lane, error, m, flag);
        crmath::lanes::log(a_, c_, m);
        for (int k = 0; k < m; ++k)
            if (maths::fails(c_[k], a_[k], 0.0)) error[lane[k]] = true;
        arguments(b, m);
        // exp(w * log b)
        for (int k = 0; k < m; ++k) {
            const Complex t = w[k] * Complex{c_[k], b_[k]};
            re_[k] = t.re;
            im_[k] = t.im;
        }
        crmath::lanes::exp(re_, a_, m);
        crmath::lanes::sincos(im_, s_, c_, m);
        for (int k = 0; k < m; ++k) {
            if (maths::fails(a_[k], re_[k], 0.0)) error[lane[k]] = true;
            *o[k] = {a_[k] * c_[k], a_[k] * s_[k]};
        }
    }

    // cosh, sinh, tanh (sinh and cosh of the real part, sin and cos of the
    // imaginary one) and tan, cos, sin (the other way round).
    void circular(int16_t op, Complex* const* value, const int* which, bool* error, int n) {
        const bool hyperbolic_of_re = op == 14 || op == 18 || op == 19;
        for (int k = 0; k < n; ++k) {
            re_[k] = hyperbolic_of_re ? value[k]->im : value[k]->re;
            im_[k] = hyperbolic_of_re ? value[k]->re : value[k]->im;
        }
        crmath::lanes::sincos(re_, s_, c_, n);
        crmath::lanes::sinhcosh(im_, a_, b_, n);
        for (int k = 0; k < n; ++k) {
            const double s = s_[k], c = c_[k], sh = a_[k], ch = b_[k];
            if (maths::fails(ch, im_[k], 0.0) || maths::fails(sh, im_[k], 0.0))
                error[which[k]] = true;
            Complex& v = *value[k];
            switch (op) {
                case 14:
                    v = {ch * c, sh * s};
                    break;
                case 18:
                    v = {sh * c, ch * s};
                    break;
                case 19:
                    v = Complex{sh * c, ch * s} / Complex{ch * c, sh * s};
                    break;
                case 20:
                    v = Complex{s * ch, c * sh} / Complex{c * ch, -s * sh};
                    break;
                case 23:
                    v = {c * ch, -s * sh};
                    break;
                default:
                    v = {s * ch, c * sh};
                    break;
            }
        }
    }

    const Fractal& f_;
    const Complex inverse_p_;
    Complex stacks_[max_lanes][ValueStack::capacity];
    Complex exponent_[max_lanes];
    bool guarded_[max_lanes];
    double re_[max_lanes], im_[max_lanes], a_[max_lanes], b_[max_lanes], s_[max_lanes],
        c_[max_lanes];
};

}  // namespace

bool iterate_row(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
                 UntilStopped keep_going) {
    if (f.kind == 5) return run_lanes(f, fy, sx, first, sink, keep_going, Step5{});
    if (f.kind == 9) return run_lanes(f, fy, sx, first, sink, keep_going, Step9{f});
    return run_lanes(f, fy, sx, first, sink, keep_going, Step8{});
}

int16_t colour_index(const Fractal& f, uint32_t count, const Complex& last) {
    const int16_t size = static_cast<int16_t>(f.size);
    uint32_t v = count;
    for (int16_t i = 0; i < f.colour_op_count; ++i) {
        float w;
        switch (f.selectors[i]) {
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
        // In x86's extended precision on every CPU (engine/extended.h).
        int64_t r;
        if (!extended::colour_step(f.operations[i], v, w, &r)) continue;
        v = static_cast<uint32_t>(static_cast<uint64_t>(r));
    }
    int16_t index = static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(f.colour_offset)));
    if (index < 0 && index != std::numeric_limits<int16_t>::min())
        index = static_cast<int16_t>(-index);
    return static_cast<int16_t>(index % size);
}

}  // namespace pixel
