// maths-check: every correctly rounded function of crmath.h on COUNT random
// arguments (default 10 million each), checked bit for bit against MPFR's
// correctly rounded result, on several threads at once.
//
//   maths-check [COUNT] [THREADS] [SEED]
//   maths-check --lanes [COUNT] [THREADS] [SEED]
//
// The arguments mix the ranges the engine produces with the whole double
// range: thresholds of overflow and underflow, subnormals, values near 1 and
// near multiples of pi/2, signed zeros, infinities, NaN and random bit
// patterns. Prints per function the wrong results (must be 0), the share
// that went to MPFR (overall, and among the arguments drawn from the
// engine's ranges, with the double-double evaluations there), and the first
// few wrong arguments.
//
// With --lanes it checks the vector forms of crmath_lanes.h instead, at
// every width this CPU offers, against the scalar functions on the same
// arguments (blocks of them mix lanes the quick test accepts with lanes it
// refuses): every difference is printed as wrong, and there must be none.
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/crmath.h"
#include "foundation/crmath_lanes.h"

namespace {

// Source of the random arguments. Each worker thread builds its own from the seed and its index,
// so drawing needs no lock and a run can be repeated with the same COUNT, THREADS and SEED.
struct Generator {
    uint64_t state;
    uint64_t next() {  // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits scaled by 2^-53: each value is exact, 0 can occur and 1 cannot.
    double unit() { return double(next() >> 11) * 0x1p-53; }
    double uniform(double a, double b) { return a + (b - a) * unit(); }
    // From 0 to n - 1; n must be positive. The remainder's bias is negligible for the small n used
    // here.
    int below(int n) { return int(next() % uint64_t(n)); }
    double sign() { return (next() & 1) ? -1.0 : 1.0; }
    // |x| = 2^e with e uniform in [lo, hi], a random mantissa.
    double log_uniform(int lo, int hi) {
        const int e = lo + below(hi - lo + 1);
        const uint64_t mantissa = next() & ((uint64_t{1} << 52) - 1);
        // A subnormal has no exponent field of its own to fill in, so m in [1, 2) is scaled down
        // in two steps. The first product is exact and the second rounds into the subnormal range:
        // for e = -1074 the factor is 2^-52, and m = 1.75 gives 1.75 * 2^-1074, rounded to 2 *
        // 2^-1074.
        if (e < -1022) {
            const double m = std::bit_cast<double>(mantissa | (uint64_t{1023} << 52));
            return m * 0x1p-1022 * std::bit_cast<double>(uint64_t(e + 1022 + 1023) << 52);
        }
        // For normal numbers the biased exponent goes straight above the 52 mantissa bits: e = 0
        // gives field 1023 and a value in [1, 2).
        return std::bit_cast<double>(mantissa | (uint64_t(e + 1023) << 52));
    }
    // Signs and exponent fields are equally likely, so tiny and huge values dominate, and about
    // one pattern in 2048 has the exponent of the infinities and NaN.
    double bits() { return std::bit_cast<double>(next()); }
    // A few ulps either side of t.
    double near(double t) {
        uint64_t b = std::bit_cast<uint64_t>(t);
        // Neighbouring doubles of one sign have neighbouring bit patterns, so adding -1000 to 1000
        // to the pattern moves that many representable values away from t.
        return std::bit_cast<double>(b + uint64_t(below(2001)) - 1000);
    }
};

// One drawn argument, or pair for pow and atan2. The other functions ignore y, which their draws
// set to 0.
struct Args {
    double x, y;
    bool engine = false;  // in the ranges the engine produces
};

using Draw = Args (*)(Generator&);

// Four draws in ten come from the engine's range; the rest aim at the places where exp changes
// behaviour.
Args draw_exp(Generator& g) {
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return {g.uniform(-20, 20), 0, true};
        case 4:
        case 5:
            return {g.uniform(-746, 710), 0};
        case 6: {
            // exp overflows just above 709.78, gives subnormals below about -708.40 and rounds to
            // zero below about -745.13.
            const double t[] = {709.782712893384, -708.3964185322641, -745.1332191019411, 709.0,
                                -708.0,           -744.44007192138121};
            // The extra offset is at most 1e-9 or at most 0.5 with even odds, so arguments land
            // both right at a threshold and in the region around it.
            return {g.near(t[g.below(6)]) + g.uniform(-1, 1) * (g.below(2) ? 1e-9 : 0.5), 0};
        }
        case 7:
        case 8:
            // At 2^-80 the result rounds to 1; exponent 10 reaches almost 2^11, where it overflows
            // or vanishes.
            return {g.sign() * g.log_uniform(-80, 10), 0};
        default:
            return {g.bits(), 0};
    }
}

Args draw_log(Generator& g) {
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return {g.uniform(0, 200), 0, true};
        case 4:
        case 5:
            // Close to 1 the logarithm is close to 0, so a small absolute error becomes a large
            // relative one. The offsets run from 2^-53 to nearly 2^-4.
            return {1.0 + g.sign() * g.log_uniform(-53, -5), 0};
        case 6:
        case 7:
            return {g.log_uniform(-1074, 1023), 0};
        case 8:
            // Subnormals on their own: the draw above picks among 2098 exponents, of which only 52
            // are subnormal.
            return {g.log_uniform(-1074, -1023), 0};
        default:
            return {g.bits(), 0};
    }
}

Args draw_trig(Generator& g) {
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return {g.uniform(-10, 10), 0, true};
        // A second, wider engine range, so half of the trigonometric draws count as engine
        // arguments.
        case 4:
            return {g.uniform(-350, 350), 0, true};
        case 5:
            return {g.uniform(-1e6, 1e6), 0};
        case 6:
            return {g.sign() * g.log_uniform(-60, 30), 0};
        case 7:
            // Next to a multiple of pi/2 either the sine or the cosine is almost 0, and reducing
            // the argument cancels most of its leading bits. The multiples run from -100000 to
            // 99999.
            return {g.near(double(g.below(200000) - 100000) * 1.5707963267948966), 0};
        case 8:
            return {g.sign() * g.log_uniform(-1074, 1023), 0};
        default:
            return {g.bits(), 0};
    }
}

Args draw_hyperbolic(Generator& g) {
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return {g.uniform(-100, 100), 0, true};
        case 4:
        case 5:
            return {g.uniform(-1, 1), 0};
        case 6: {
            // sinh and cosh approach exp(|x|)/2 for large arguments, so they overflow about ln 2
            // later than exp: 709.7827 + 0.6931 = 710.4758.
            const double t[] = {710.4758600739439, 708.0, 0.0625, 0x1p-26, 0x1p-27};
            return {g.sign() * g.near(t[g.below(5)]), 0};
        }
        case 7:
        case 8:
            return {g.sign() * g.log_uniform(-60, 10), 0};
        default:
            return {g.bits(), 0};
    }
}

// Base and exponent are drawn independently, so each kind of base meets each kind of exponent.
Args draw_pow(Generator& g) {
    double x, y;
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
            x = g.uniform(0, 150);
            break;
        case 3:
        case 4:
            x = 1.0 + g.sign() * g.log_uniform(-53, -3);
            break;
        case 5:
        case 6:
            x = g.log_uniform(-1074, -10);
            break;
        case 7:
            x = g.log_uniform(10, 1023);
            break;
        case 8:
            // The only case besides the random bit patterns that yields negative bases.
            x = g.sign() * g.log_uniform(-20, 20);
            break;
        default:
            x = g.bits();
            break;
    }
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            y = g.uniform(-10, 10);
            break;
        case 4:
            // Whole exponents give negative bases a real result, negative when the exponent is
            // odd; with the half-whole exponents of the next case a finite negative base gives
            // NaN.
            y = double(g.below(41) - 20);
            break;
        case 5:
            y = double(g.below(41) - 20) + 0.5;
            break;
        case 6:
            y = g.sign() * g.log_uniform(-30, 30);
            break;
        case 7: {
            // results near overflow and underflow
            const double l = crmath::exact::log(x < 0 ? -x : x);
            const double t[] = {709.78, -708.39, -745.1, 700.0};
            // x^y is exp(y * log x), so dividing a threshold t by log|x| puts the result near
            // exp(t): for x = 2, 709.78 / 0.6931 is about 1023.996, just below the overflow at
            // 1024. A logarithm of 0 (|x| = 1) or NaN has no such exponent and takes y = 1.
            y = l != 0 && l == l ? t[g.below(4)] / l * (1 + g.uniform(-1e-12, 1e-12)) : 1.0;
            break;
        }
        case 8:
            y = g.bits();
            break;
        default:
            y = g.uniform(-1.5, 1.5);
            break;
    }
    // The pair drawn above is used half the time; the other half is replaced by a pair from the
    // engine's ranges.
    const bool engine = g.below(2) == 0;
    if (engine) return {g.uniform(0, 150), g.uniform(-10, 10), true};
    return {x, y};
}

double atan2_part(Generator& g) {
    switch (g.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return g.uniform(-150, 150);
        case 4:
        case 5:
            return g.sign() * g.log_uniform(-60, 60);
        case 6:
            // The sign of a zero matters to atan2: atan2(+0, -1) is pi and atan2(-0, -1) is -pi.
            return g.sign() * 0.0;
        case 7:
            return g.bits();
        default:
            return g.sign() * g.log_uniform(-1074, 1023);
    }
}

// Outside the engine's range the two parts are drawn separately, so their ratio can be extreme and
// zeros, infinities and NaN can meet in one pair.
Args draw_atan2(Generator& g) {
    if (g.below(2)) return {g.uniform(-150, 150), g.uniform(-150, 150), true};
    return {atan2_part(g), atan2_part(g)};
}

// A row of the scalar check. Both forms take two arguments so that one loop serves every function;
// the lambdas capture nothing, which lets them convert to plain function pointers.
struct Function {
    const char* name;
    Draw draw;
    double (*fast)(double, double);
    double (*exact)(double, double);
};

const Function functions[] = {
    {"exp", draw_exp, [](double x, double) { return crmath::exp(x); },
     [](double x, double) { return crmath::exact::exp(x); }},
    {"log", draw_log, [](double x, double) { return crmath::log(x); },
     [](double x, double) { return crmath::exact::log(x); }},
    {"sin", draw_trig, [](double x, double) { return crmath::sin(x); },
     [](double x, double) { return crmath::exact::sin(x); }},
    {"cos", draw_trig, [](double x, double) { return crmath::cos(x); },
     [](double x, double) { return crmath::exact::cos(x); }},
    {"sinh", draw_hyperbolic, [](double x, double) { return crmath::sinh(x); },
     [](double x, double) { return crmath::exact::sinh(x); }},
    {"cosh", draw_hyperbolic, [](double x, double) { return crmath::cosh(x); },
     [](double x, double) { return crmath::exact::cosh(x); }},
    {"sincos.sin", draw_trig,
     [](double x, double) {
         // The paired functions have one row for each result, so an error in one half is counted
         // apart from the other.
         double s, c;
         crmath::sincos(x, s, c);
         return s;
     },
     [](double x, double) { return crmath::exact::sin(x); }},
    {"sincos.cos", draw_trig,
     [](double x, double) {
         double s, c;
         crmath::sincos(x, s, c);
         return c;
     },
     [](double x, double) { return crmath::exact::cos(x); }},
    {"sinhcosh.sinh", draw_hyperbolic,
     [](double x, double) {
         double s, c;
         crmath::sinhcosh(x, s, c);
         return s;
     },
     [](double x, double) { return crmath::exact::sinh(x); }},
    {"sinhcosh.cosh", draw_hyperbolic,
     [](double x, double) {
         double s, c;
         crmath::sinhcosh(x, s, c);
         return c;
     },
     [](double x, double) { return crmath::exact::cosh(x); }},
    {"pow", draw_pow, [](double x, double y) { return crmath::pow(x, y); },
     [](double x, double y) { return crmath::exact::pow(x, y); }},
    {"atan2", draw_atan2, [](double x, double y) { return crmath::atan2(x, y); },
     [](double x, double y) { return crmath::exact::atan2(x, y); }},
};

// Any NaN matches any other, whatever its sign or payload. Everything else must agree in every
// bit, so +0 and -0 differ, which == would miss.
bool same(double a, double b) {
    if (a != a && b != b) return true;
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A function of one argument (scalar, lanes) or of two (scalar2, lanes2).
struct LaneFunction {
    const char* name;
    Draw draw;
    double (*scalar)(double);
    void (*lanes)(const double* x, double* out, int n);
    // check_lanes chooses by testing `lanes` and `scalar` for null, so a row fills either the
    // one-argument pair or the two-argument pair, never a mix.
    double (*scalar2)(double, double) = nullptr;
    void (*lanes2)(const double* a, const double* b, double* out, int n) = nullptr;
};

const LaneFunction lane_functions[] = {
    {"exp", draw_exp, crmath::exp, crmath::lanes::exp},
    {"sin", draw_trig, crmath::sin, crmath::lanes::sin},
    {"cos", draw_trig, crmath::cos, crmath::lanes::cos},
    {"sincos.sin", draw_trig, crmath::sin,
     [](const double* x, double* out, int n) {
         // Takes the half this row does not compare. Its size ties n to at most 64, the block
         // length check_lanes uses; a longer block there needs larger arrays here.
         double c[64];
         crmath::lanes::sincos(x, out, c, n);
     }},
    {"sincos.cos", draw_trig, crmath::cos,
     [](const double* x, double* out, int n) {
         double s[64];
         crmath::lanes::sincos(x, s, out, n);
     }},
    {"log", draw_log, crmath::log, crmath::lanes::log},
    {"atan2", draw_atan2, nullptr, nullptr, crmath::atan2, crmath::lanes::atan2},
    {"pow", draw_pow, nullptr, nullptr, crmath::pow, crmath::lanes::pow},
    {"sinh", draw_hyperbolic, crmath::sinh, crmath::lanes::sinh},
    {"cosh", draw_hyperbolic, crmath::cosh, crmath::lanes::cosh},
    {"sinhcosh.sinh", draw_hyperbolic, crmath::sinh,
     [](const double* x, double* out, int n) {
         double c[64];
         crmath::lanes::sinhcosh(x, out, c, n);
     }},
    {"sinhcosh.cosh", draw_hyperbolic, crmath::cosh,
     [](const double* x, double* out, int n) {
         double s[64];
         crmath::lanes::sinhcosh(x, s, out, n);
     }},
};

// The vector forms against the scalar functions, in calls of 64 arguments.
int check_lanes(uint64_t count, int threads, uint64_t seed) {
    uint64_t total_wrong = 0;
    for (int width : {2, 4, 8}) {
        // An answer other than the width asked for means it is unavailable; that width is skipped
        // and adds nothing to the wrong results.
        if (crmath::lanes::use(width) != width) {
            std::printf("%d lanes: not on this CPU\n", width);
            continue;
        }
        for (const LaneFunction& f : lane_functions) {
            std::mutex lock;
            uint64_t wrong = 0;
            std::vector<std::string> examples;
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t) {
                // t is captured by value because the loop changes it while the workers start;
                // everything else is shared by reference and outlives them, as they are joined in
                // the same scope.
                workers.emplace_back([&, t] {
                    Generator g{0x1a4e0000ULL + uint64_t(t) * 7919 + (seed << 40)};
                    // The remainder goes to the first threads: 10 arguments on 4 threads are split
                    // 3, 3, 2, 2.
                    const uint64_t n = count / threads + (uint64_t(t) < count % threads ? 1 : 0);
                    uint64_t my_wrong = 0;
                    std::vector<std::string> my_examples;
                    double x[64], y[64], out[64];
                    for (uint64_t i = 0; i < n; i += 64) {
                        // The last block may be short: n = 100 gives blocks of 64 and 36. The
                        // comparison is made in 64 bits, before the cast to int.
                        const int m = static_cast<int>(n - i < 64 ? n - i : 64);
                        for (int k = 0; k < m; ++k) {
                            const Args a = f.draw(g);
                            x[k] = a.x;
                            y[k] = a.y;
                        }
                        if (f.lanes != nullptr)
                            f.lanes(x, out, m);
                        else
                            f.lanes2(x, y, out, m);
                        for (int k = 0; k < m; ++k) {
                            const double want =
                                f.scalar != nullptr ? f.scalar(x[k]) : f.scalar2(x[k], y[k]);
                            // Stricter than same(): even a NaN must have the scalar function's
                            // exact bits.
                            if (std::bit_cast<uint64_t>(out[k]) == std::bit_cast<uint64_t>(want))
                                continue;
                            ++my_wrong;
                            // Each worker keeps at most five examples, and the merge below keeps
                            // five in all. %a prints hexadecimal floating point, which is exact,
                            // so a failing argument can be fed back unchanged.
                            if (my_examples.size() < 5) {
                                char line[200];
                                if (f.lanes != nullptr)
                                    std::snprintf(line, sizeof line, "  %s(%a) = %a, scalar %a",
                                                  f.name, x[k], out[k], want);
                                else
                                    std::snprintf(line, sizeof line, "  %s(%a, %a) = %a, scalar %a",
                                                  f.name, x[k], y[k], out[k], want);
                                my_examples.push_back(line);
                            }
                        }
                    }
                    // Totals are merged once for each worker, after its last argument, so the
                    // threads do not contend during the check.
                    std::lock_guard<std::mutex> hold(lock);
                    wrong += my_wrong;
                    for (auto& e : my_examples)
                        if (examples.size() < 5) examples.push_back(e);
                    crmath::end_thread();
                });
            }
            // After the joins no worker touches the totals, so they are read below without the
            // lock.
            for (auto& w : workers) w.join();
            std::printf("%d lanes %-13s %" PRIu64 " arguments, %" PRIu64
                        " differ from the scalar function\n",
                        width, f.name, count, wrong);
            for (auto& e : examples) std::printf("%s\n", e.c_str());
            std::fflush(stdout);
            total_wrong += wrong;
        }
    }
    return total_wrong == 0 ? 0 : 1;
}

const char usage[] =
    "usage: maths-check [--lanes] [COUNT] [THREADS] [SEED]\n"
    "  --lanes  the vector forms against the scalar functions instead\n"
    "  COUNT    random arguments for each function, 1 or more (default 10000000)\n"
    "  THREADS  threads checking at once, 1 to 1024 (default 6)\n"
    "  SEED     moves the arguments along the generator's sequence (default 0)\n";

// argv[i] as a whole number from `least` to `most`; false (and a line on
// standard error) when it is none.
bool number_argument(const char* text, const char* what, uint64_t least, uint64_t most,
                     uint64_t* out) {
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for this one.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge value,
    // so the first character must be a digit; this also refuses empty text. *end catches trailing
    // characters as in "10k". On refusal *out keeps the caller's default.
    if (*text < '0' || *text > '9' || errno != 0 || *end != 0 || value < least || value > most) {
        std::fprintf(stderr,
                     "maths-check: %s takes a whole number from %" PRIu64 " to %" PRIu64
                     ", not \"%s\"\n%s",
                     what, least, most, text, usage);
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for in every position and before any other check, so it wins even over a
    // malformed command line.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    // Recognised only as the first argument; further on it reaches number_argument and is refused.
    const bool lanes = argc > 1 && std::strcmp(argv[1], "--lanes") == 0;
    if (lanes) {
        // Dropping the word moves COUNT, THREADS and SEED to positions 1 to 3 for both modes.
        --argc;
        ++argv;
    }
    if (argc > 4) {
        std::fprintf(stderr, "maths-check: at most three arguments\n%s", usage);
        return 2;
    }
    uint64_t count = 10000000, threads_wanted = 6, seed = 0;
    // Evaluation stops at the first bad argument, so only one message appears. Status 2 means a
    // bad command line, while 1 means wrong results.
    if ((argc > 1 && !number_argument(argv[1], "COUNT", 1, UINT64_MAX, &count)) ||
        (argc > 2 && !number_argument(argv[2], "THREADS", 1, 1024, &threads_wanted)) ||
        (argc > 3 && !number_argument(argv[3], "SEED", 0, UINT64_MAX, &seed)))
        return 2;
    const int threads = static_cast<int>(threads_wanted);
    if (lanes) return check_lanes(count, threads, seed);
    uint64_t total_wrong = 0;
    for (const Function& f : functions) {
        std::mutex lock;
        uint64_t wrong = 0, fallbacks = 0, engine = 0, engine_fallbacks = 0, engine_second = 0;
        std::vector<std::string> examples;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                // (A seed moves the start far along the sequence: adding a
                // multiple of the generator's step would only shift it.)
                Generator g{0x5eed0000ULL + uint64_t(t) * 7919 + (seed << 40)};
                const uint64_t n = count / threads + (uint64_t(t) < count % threads ? 1 : 0);
                uint64_t my_wrong = 0, my_engine = 0, my_engine_fallbacks = 0, my_engine_second = 0;
                const uint64_t before = crmath::fallbacks();
                std::vector<std::string> my_examples;
                for (uint64_t i = 0; i < n; ++i) {
                    const Args a = f.draw(g);
                    // The counters are running totals, so they are read before the fast call and
                    // again before the exact one; the differences belong to this single call.
                    const uint64_t fell = crmath::fallbacks();
                    const uint64_t second = crmath::second_phases();
                    const double got = f.fast(a.x, a.y);
                    if (a.engine) {
                        ++my_engine;
                        my_engine_fallbacks += crmath::fallbacks() - fell;
                        my_engine_second += crmath::second_phases() - second;
                    }
                    const double want = f.exact(a.x, a.y);
                    if (!same(got, want)) {
                        ++my_wrong;
                        if (my_examples.size() < 5) {
                            char line[200];
                            std::snprintf(line, sizeof line, "  %s(%a, %a) = %a, should be %a",
                                          f.name, a.x, a.y, got, want);
                            my_examples.push_back(line);
                        }
                    }
                }
                // Read before end_thread, which stays the last crmath call on this thread.
                const uint64_t my_fallbacks = crmath::fallbacks() - before;
                std::lock_guard<std::mutex> hold(lock);
                wrong += my_wrong;
                fallbacks += my_fallbacks;
                engine += my_engine;
                engine_fallbacks += my_engine_fallbacks;
                engine_second += my_engine_second;
                for (auto& e : my_examples)
                    if (examples.size() < 5) examples.push_back(e);
                crmath::end_thread();
            });
        }
        for (auto& w : workers) w.join();
        // With a small COUNT no engine argument may have been drawn; dividing by 1 then prints 0
        // instead of NaN.
        std::printf("%-13s %" PRIu64 " arguments, %" PRIu64
                    " wrong, fallback rate %.3g %% (engine ranges: %.3g %% of %" PRIu64
                    ", double-double phases %.3g %%)\n",
                    f.name, count, wrong, 100.0 * double(fallbacks) / double(count),
                    100.0 * double(engine_fallbacks) / double(engine ? engine : 1), engine,
                    100.0 * double(engine_second) / double(engine ? engine : 1));
        for (auto& e : examples) std::printf("%s\n", e.c_str());
        std::fflush(stdout);
        total_wrong += wrong;
    }
    // A single wrong result in any function makes the exit status 1; fallback rates are only
    // reported and do not affect it.
    return total_wrong == 0 ? 0 : 1;
}
