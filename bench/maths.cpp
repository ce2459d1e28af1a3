// The correctly rounded functions against the host library's on arguments
// from the engine's ranges: mean time per call of each (BM_Maths/NAME/0 is
// crmath, /1 the host library) and, for crmath, the share of calls that went
// to MPFR (counter fallback_rate) and the double-double evaluations per call
// (second_phase_rate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/crmath.h"

namespace crmath {
extern bool use_host_libm;  // bench builds only (CRMATH_HOST_SWITCH)
}

namespace {

struct Args {
    std::vector<double> x, y;
};

// 4096 pseudo-random arguments, x in [x0, x1], y in [y0, y1].
Args make_args(double x0, double x1, double y0 = 0, double y1 = 0) {
    Args a;
    uint64_t s = 42;
    auto unit = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) * 0x1p-53;
    };
    for (int i = 0; i < 4096; ++i) {
        a.x.push_back(x0 + (x1 - x0) * unit());
        a.y.push_back(y0 + (y1 - y0) * unit());
    }
    return a;
}

template <class F>
void run(benchmark::State& state, const Args& a, F f) {
    crmath::use_host_libm = state.range(0) != 0;
    const uint64_t before = crmath::fallbacks();
    const uint64_t second_before = crmath::second_phases();
    double sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < a.x.size(); ++i) sum += f(a.x[i], a.y[i]);
        benchmark::DoNotOptimize(sum);
    }
    crmath::use_host_libm = false;
    const double calls = double(state.iterations()) * double(a.x.size());
    state.SetItemsProcessed(int64_t(calls));
    state.counters["ns_per_call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["fallback_rate"] = double(crmath::fallbacks() - before) / calls;
    state.counters["second_phase_rate"] = double(crmath::second_phases() - second_before) / calls;
}

// The ranges: exp of real parts that passed the bound, log of moduli up to
// 150, sin and cos of angles up to 100 pi and of parts up to 100, sinh and
// cosh of parts up to 100, pow of moduli to the exponents q and p and their
// reciprocals, atan2 of parts up to 150.
void BM_exp(benchmark::State& s) {
    static const Args a = make_args(-20, 20);
    run(s, a, [](double x, double) { return crmath::exp(x); });
}
void BM_log(benchmark::State& s) {
    static const Args a = make_args(1e-6, 150);
    run(s, a, [](double x, double) { return crmath::log(x); });
}
void BM_sin(benchmark::State& s) {
    static const Args a = make_args(-320, 320);
    run(s, a, [](double x, double) { return crmath::sin(x); });
}
void BM_cos(benchmark::State& s) {
    static const Args a = make_args(-320, 320);
    run(s, a, [](double x, double) { return crmath::cos(x); });
}
void BM_sinh(benchmark::State& s) {
    static const Args a = make_args(-100, 100);
    run(s, a, [](double x, double) { return crmath::sinh(x); });
}
void BM_cosh(benchmark::State& s) {
    static const Args a = make_args(-100, 100);
    run(s, a, [](double x, double) { return crmath::cosh(x); });
}
void BM_pow(benchmark::State& s) {
    static const Args a = make_args(1e-6, 150, -10, 10);
    run(s, a, [](double x, double y) { return crmath::pow(x, y); });
}
void BM_atan2(benchmark::State& s) {
    static const Args a = make_args(-150, 150, -150, 150);
    run(s, a, [](double y, double x) { return crmath::atan2(y, x); });
}

}  // namespace

BENCHMARK(BM_exp)->Arg(0)->Arg(1);
BENCHMARK(BM_log)->Arg(0)->Arg(1);
BENCHMARK(BM_sin)->Arg(0)->Arg(1);
BENCHMARK(BM_cos)->Arg(0)->Arg(1);
BENCHMARK(BM_sinh)->Arg(0)->Arg(1);
BENCHMARK(BM_cosh)->Arg(0)->Arg(1);
BENCHMARK(BM_pow)->Arg(0)->Arg(1);
BENCHMARK(BM_atan2)->Arg(0)->Arg(1);
