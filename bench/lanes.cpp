// The correctly rounded functions on vector lanes against the scalar ones
// and the host library's, side by side in one run:
//
//   BM_PerCall/NAME/W  mean time per call (counter ns_per_call) of NAME on
//                 the engine's argument ranges: W = 0 the host library,
//                 1 scalar crmath, 2, 4 and 8 the lanes (skipped where the
//                 CPU has no such lanes), -2 the baseline ISA's 2 lanes
//                 where the CPU has faster ones (SSE2 beside SSE4.2);
//   BM_Pixels/W/K every pixel of the fixed list of pictures (kinds 0, 5, 8
//                 and 9 at 640 x 480; K = 10 all of them, else those of kind
//                 K) on one thread, through the path the workers take (the
//                 orbits and the colour indexes): W = 1 one pixel at a
//                 time, 4 and 8 the rows in lanes where the kind has them; counters seconds and
//                 seconds_kindK, and for one kind seconds_seedN for each of its pictures.
//   BM_PixelsSideBySide  the same list at 1, 2, 4 and 8 lanes (and 2base,
//                 the baseline ISA's 2 lanes, where faster ones exist) taking turns
//                 picture by picture, each time the least of three rounds:
//                 counters one_s, lanesW_s, gainW (one_s / lanesW_s), per
//                 kind gainW_kindK and one_kindK_s. The figure to quote on a
//                 machine shared with other work.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pixel.h"
#include "foundation/crmath.h"
#include "foundation/crmath_lanes.h"

#include "bench/stage.h"

namespace {

using namespace bench_support;

std::vector<double> arguments(double lo, double hi) {
    std::vector<double> v;
    uint64_t s = 42;
    for (int i = 0; i < 4096; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v.push_back(lo + (hi - lo) * (double(s >> 11) * 0x1p-53));
    }
    return v;
}

struct Function {
    const char* name;
    double lo, hi;
    double (*host)(double);
    double (*scalar)(double);
    void (*lanes)(const double*, double*, int);
};

void sincos_lanes(const double* x, double* out, int n) {
    double c[4096];
    crmath::lanes::sincos(x, out, c, n);
    benchmark::DoNotOptimize(c[0]);
}
double sincos_scalar(double x) {
    double s, c;
    crmath::sincos(x, s, c);
    return s + c;
}
double sincos_host(double x) {
    return std::sin(x) + std::cos(x);
}

void sinhcosh_lanes(const double* x, double* out, int n) {
    double c[4096];
    crmath::lanes::sinhcosh(x, out, c, n);
    benchmark::DoNotOptimize(c[0]);
}
double sinhcosh_scalar(double x) {
    double s, c;
    crmath::sinhcosh(x, s, c);
    return s + c;
}
double sinhcosh_host(double x) {
    return std::sinh(x) + std::cosh(x);
}

// atan2(y, 0.75 y - 20): every quadrant but one, both orders of size.
void atan2_lanes(const double* y, double* out, int n) {
    for (int i = 0; i < n; i += 1024) {
        const int m = n - i < 1024 ? n - i : 1024;
        double x[1024];
        for (int k = 0; k < m; ++k) x[k] = 0.75 * y[i + k] - 20;
        crmath::lanes::atan2(y + i, x, out + i, m);
    }
}
double atan2_scalar(double x) {
    return crmath::atan2(x, 0.75 * x - 20);
}
double atan2_host(double x) {
    return std::atan2(x, 0.75 * x - 20);
}

// pow(x, e) with e one of the engine's exponents 1.5, 2, 0.5 and 1/3,
// picked by the low bits of x.
double exponent_for(double x) {
    static constexpr double exponents[4] = {1.5, 2.0, 0.5, 1.0 / 3};
    return exponents[std::bit_cast<uint64_t>(x) & 3];
}
void pow_lanes(const double* x, double* out, int n) {
    for (int i = 0; i < n; i += 1024) {
        const int m = n - i < 1024 ? n - i : 1024;
        double y[1024];
        for (int k = 0; k < m; ++k) y[k] = exponent_for(x[i + k]);
        crmath::lanes::pow(x + i, y, out + i, m);
    }
}
double pow_scalar(double x) {
    return crmath::pow(x, exponent_for(x));
}
double pow_host(double x) {
    return std::pow(x, exponent_for(x));
}

const Function functions[] = {
    {"exp", -20, 20, [](double x) { return std::exp(x); }, crmath::exp, crmath::lanes::exp},
    {"sin", -320, 320, [](double x) { return std::sin(x); }, crmath::sin, crmath::lanes::sin},
    {"cos", -320, 320, [](double x) { return std::cos(x); }, crmath::cos, crmath::lanes::cos},
    {"sincos", -320, 320, sincos_host, sincos_scalar, sincos_lanes},
    {"log", 1e-6, 150, [](double x) { return std::log(x); }, crmath::log, crmath::lanes::log},
    {"atan2", -150, 150, atan2_host, atan2_scalar, atan2_lanes},
    {"pow", 1e-6, 150, pow_host, pow_scalar, pow_lanes},
    {"sinh", -100, 100, [](double x) { return std::sinh(x); }, crmath::sinh, crmath::lanes::sinh},
    {"cosh", -100, 100, [](double x) { return std::cosh(x); }, crmath::cosh, crmath::lanes::cosh},
    {"sinhcosh", -100, 100, sinhcosh_host, sinhcosh_scalar, sinhcosh_lanes},
};

void BM_PerCall(benchmark::State& state, const Function& f) {
    const int w = static_cast<int>(state.range(0));
    if (w == -2) {
        if (crmath::lanes::baseline_pair() == crmath::lanes::wide_block(2)) {
            state.SkipWithError("the 2 lanes are the baseline's on this CPU");
            return;
        }
        crmath::lanes::use_block(crmath::lanes::baseline_pair());
    } else if (w > 1 && crmath::lanes::use(w) != w) {
        state.SkipWithError("no such lanes on this CPU");
        return;
    }
    const std::vector<double> x = arguments(f.lo, f.hi);
    std::vector<double> out(x.size());
    for (auto _ : state) {
        if (w == 0) {
            for (size_t i = 0; i < x.size(); ++i) out[i] = f.host(x[i]);
        } else if (w == 1) {
            for (size_t i = 0; i < x.size(); ++i) out[i] = f.scalar(x[i]);
        } else {
            f.lanes(x.data(), out.data(), static_cast<int>(x.size()));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    crmath::lanes::use(crmath::lanes::max_width);
    const double calls = double(state.iterations()) * double(x.size());
    state.counters["ns_per_call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Row final : pixel::RowSink {
    int32_t width;
    uint64_t* total;
    int32_t limit() override { return width; }
    void finished(int32_t, const IterateResult& r, int16_t index) override {
        *total += r.count;
        benchmark::DoNotOptimize(index);
    }
};

constexpr int pixels_width = 640, pixels_height = 480;

// Every pixel of one picture through the workers' path on this thread, at
// the width of lanes in use; its time in seconds.
double time_picture(const Fractal& f, uint64_t& total) {
    const std::atomic<bool> stop{false};
    const auto t0 = std::chrono::steady_clock::now();
    ValueStack stack;
    const float sx = static_cast<float>(2.0 / pixels_width);
    const float sy = static_cast<float>(2.0 / pixels_height);
    const bool lanes = pixel::row_in_lanes(f);
    for (int y = 0; y < pixels_height; ++y) {
        const float fy = static_cast<float>(y * double(sy) - 1.0);
        if (lanes) {
            Row row;
            row.width = pixels_width;
            row.total = &total;
            pixel::iterate_row(f, fy, sx, 0, row, pixel::UntilStopped{&stop});
            continue;
        }
        for (int x = 0; x < pixels_width; ++x) {
            const IterateResult r = pixel::iterate(f, static_cast<float>(x * double(sx) - 1.0), fy,
                                                   stack, pixel::NeverStop{});
            total += r.count;
            if (r.count < f.size) benchmark::DoNotOptimize(pixel::colour_index(f, r.count, r.z));
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

Stage& pixels_stage() {
    static Stage s(pixels_width, pixels_height);
    return s;
}

void BM_Pixels(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    if (crmath::lanes::use(w) != w) {
        state.SkipWithError("no such lanes on this CPU");
        return;
    }
    Stage& s = pixels_stage();
    double by_kind[10] = {};
    double by_picture[std::size(pictures)] = {};
    double all = 0;
    uint64_t total = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(pictures); ++i) {
            const Picture& p = pictures[i];
            if (state.range(1) != 10 && p.kind != state.range(1)) continue;
            state.PauseTiming();
            const Fractal f = s.chosen_picture(p.seed)->fractal();
            state.ResumeTiming();
            const double t = time_picture(f, total);
            by_kind[p.kind] += t;
            by_picture[i] += t;
            all += t;
        }
    }
    benchmark::DoNotOptimize(total);
    crmath::lanes::use(crmath::lanes::max_width);
    state.counters["seconds"] = all / state.iterations();
    for (int kind : {0, 5, 8, 9})
        state.counters["seconds_kind" + std::to_string(kind)] = by_kind[kind] / state.iterations();
    if (state.range(1) != 10)
        for (size_t i = 0; i < std::size(pictures); ++i)
            if (pictures[i].kind == state.range(1))
                state.counters["seconds_seed" + std::to_string(pictures[i].seed)] =
                    by_picture[i] / state.iterations();
}

// BM_Pixels's list with the widths taking turns picture by picture, each
// picture's time the least of three rounds, so that a machine whose speed
// drifts (other work, a shared host) weighs on every width alike.
void BM_PixelsSideBySide(benchmark::State& state) {
    Stage& s = pixels_stage();
    // Each width's block, and the baseline's 2 lanes (2base) where the CPU
    // has faster ones.
    struct Width {
        std::string name;
        const crmath::lanes::Block* block;
    };
    std::vector<Width> widths{{"1", nullptr}};
    for (int w : {2, 4, 8})
        if (crmath::lanes::use(w) == w)
            widths.push_back({std::to_string(w), crmath::lanes::wide_block(w)});
    if (crmath::lanes::baseline_pair() != crmath::lanes::wide_block(2))
        widths.push_back({"2base", crmath::lanes::baseline_pair()});
    constexpr int rounds = 3;
    double seconds[5][10] = {};
    uint64_t total = 0;
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            const Fractal f = s.chosen_picture(p.seed)->fractal();
            double least[5] = {1e300, 1e300, 1e300, 1e300, 1e300};
            for (int round = 0; round < rounds; ++round)
                for (size_t i = 0; i < widths.size(); ++i) {
                    crmath::lanes::use_block(widths[i].block);
                    const double t = time_picture(f, total);
                    if (t < least[i]) least[i] = t;
                }
            for (size_t i = 0; i < widths.size(); ++i) seconds[i][p.kind] += least[i];
        }
    }
    benchmark::DoNotOptimize(total);
    crmath::lanes::use(crmath::lanes::max_width);
    auto sum = [&](size_t i) {
        double all = 0;
        for (double t : seconds[i]) all += t;
        return all;
    };
    state.counters["one_s"] = sum(0);
    for (size_t i = 1; i < widths.size(); ++i) {
        const std::string& w = widths[i].name;
        state.counters["lanes" + w + "_s"] = sum(i);
        state.counters["gain" + w] = sum(0) / sum(i);
        for (int kind : {0, 5, 8, 9})
            state.counters["gain" + w + "_kind" + std::to_string(kind)] =
                seconds[0][kind] / seconds[i][kind];
    }
    for (int kind : {0, 5, 8, 9})
        state.counters["one_kind" + std::to_string(kind) + "_s"] = seconds[0][kind];
}

int register_all() {
    for (const Function& f : functions)
        benchmark::RegisterBenchmark((std::string("BM_PerCall/") + f.name).c_str(), BM_PerCall, f)
            ->Arg(0)
            ->Arg(1)
            ->Arg(2)
            ->Arg(-2)
            ->Arg(4)
            ->Arg(8);
    benchmark::RegisterBenchmark("BM_Pixels", BM_Pixels)
        ->ArgsProduct({{1, 2, 4, 8}, {10, 0, 5, 8, 9}})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PixelsSideBySide", BM_PixelsSideBySide)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    return 0;
}
const int registered = register_all();

}  // namespace
