// The drawing path of the fractal engine on the headless vga256 display at
// 640 x 480, over a fixed list of pictures of kinds 0, 5, 8 and 9:
//
//   BM_FullVsBare the full path, step + draw_step as the saver window runs
//                 them (a non-removing PeekMessage per orbit step, the colour
//                 index, SetPixel, the colour cycling), for whole pictures,
//                 against a bare loop of the same escape counts from the same
//                 kernels with no polling, no colouring and no pixels;
//                 counters full_over_bare (and per kind), full_s, bare_s;
//   BM_MessageLatency  from a message arriving (right after a poll, the worst
//                 case) to draw_step returning, for the kind 9 pictures, on
//                 one thread (/1) and with workers on every usable core
//                 (or ZEPHLUME_THREADS) (/0); counters max_us, p99_us,
//                 median_us and threads;
//   allocations per pixel and per orbit step while drawing are counted by
//   BM_FullVsBare (counters allocs_per_pixel, allocs_per_orbit_step);
//   BM_KindZeroVsMinimal kind 0's pictures drawn whole on one thread against
//                 a minimal vector escape loop of the same counts
//                 (counters engine_over_minimal, engine_s, minimal_s, bare_s);
//   BM_CorrectlyRoundedVsHost the full path with the engine's correctly
//                 rounded functions against the same path with the host
//                 library's, picture by picture; counters crmath_s, host_s,
//                 crmath_over_host (and per kind).
//
// The search is not timed: every picture is chosen before the clock starts.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "colour/palette.h"
#include "colour/screen.h"
#include "colour/surface.h"
#include "engine/ahead.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "foundation/random.h"
#include "platform/display.h"
#include "platform/kernel/clock.h"
#include "platform/win16.h"

#include "bench/allocation_counter.h"
#include "bench/stage.h"

namespace crmath {
extern bool use_host_libm;  // bench builds only (CRMATH_HOST_SWITCH)
}

namespace {

using namespace w16;

using namespace bench_support;

constexpr int width = 640;
constexpr int height = 480;

Stage& stage() {
    static Stage s(width, height);
    return s;
}

// Whole pictures, counting the allocations made while drawing.
double draw_full(Mandel& m, uint64_t* allocs) {
    const uint64_t before = heap_allocations();
    const double seconds = draw_whole(m);
    *allocs += heap_allocations() - before;
    return seconds;
}

// The same escape counts, nothing else.
double count_bare(Mandel& m, uint64_t* orbit_steps) {
    const auto t0 = std::chrono::steady_clock::now();
    ValueStack stack;
    const Fractal f = m.fractal();
    uint64_t total = 0;
    const float sx = static_cast<float>(2.0 / width), sy = static_cast<float>(2.0 / height);
    for (int y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y * double(sy) - 1.0);
        for (int x = 0; x < width; ++x)
            total += pixel::iterate(f, static_cast<float>(x * double(sx) - 1.0), fy, stack,
                                    pixel::NeverStop{})
                         .count;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(total);
    *orbit_steps += total;
    return seconds;
}

// Each picture is drawn the full way and counted the bare way right after
// each other, so that both see the same machine.
void BM_FullVsBare(benchmark::State& state) {
    Stage& s = stage();
    s.engine.picture_hook = post_at_completion;
    uint64_t allocs = 0, pixels = 0, orbit_steps = 0;
    double full = 0, bare = 0;
    double full_by_kind[10] = {}, bare_by_kind[10] = {};
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            state.PauseTiming();
            std::unique_ptr<Mandel> drawn = s.chosen_picture(p.seed);
            std::unique_ptr<Mandel> counted = s.chosen_picture(p.seed);
            if (drawn->kind != p.kind || drawn->finished) {
                state.SkipWithError("a seed's picture is not of its listed kind");
                s.engine.picture_hook = nullptr;
                return;
            }
            state.ResumeTiming();
            const double f = draw_full(*drawn, &allocs);
            const double b = count_bare(*counted, &orbit_steps);
            full += f;
            bare += b;
            full_by_kind[p.kind] += f;
            bare_by_kind[p.kind] += b;
            pixels += uint64_t(width) * height;
        }
    }
    s.engine.picture_hook = nullptr;
    state.counters["full_s"] = full / state.iterations();
    state.counters["bare_s"] = bare / state.iterations();
    state.counters["full_over_bare"] = full / bare;
    for (int kind : {0, 5, 8, 9})
        state.counters["ratio_kind" + std::to_string(kind)] =
            full_by_kind[kind] / bare_by_kind[kind];
    state.counters["allocs_per_pixel"] = double(allocs) / double(pixels);
    state.counters["allocs_per_orbit_step"] =
        double(allocs) / double(std::max<uint64_t>(orbit_steps, 1));
}

// The least a CPU can do for a kind 0 picture: z² + c with the bound and
// the escape test, eight pixels per vector, no polling, no colouring, no
// pixels set; a lane whose orbit ends takes the next pixel.
// The same counts as the engine's, bit for bit (the total says so). Built
// for AVX-512 where the CPU has it: the denominator of the engine's kind 0.
using Vec8 = double __attribute__((vector_size(8 * sizeof(double))));
using Mask8 = int64_t __attribute__((vector_size(8 * sizeof(double))));

template <int>
[[gnu::always_inline]] inline uint64_t minimal_row(const Fractal& f, float fy, float sx,
                                                   int width_px) {
    const Vec8 radius = Vec8{} + f.bailout, big = Vec8{} + 100.0, small = Vec8{} + 1e-6;
    const Mask8 magnitude = Mask8{} + std::numeric_limits<int64_t>::max();
    const Mask8 limit = Mask8{} + static_cast<int64_t>(f.size);
    const double y_part = static_cast<double>(f.half_height) * fy + static_cast<double>(f.centre_y);
    Vec8 zr{}, zi{}, cr{}, ci{};
    Mask8 count{}, active{};
    uint64_t total = 0;
    int next = 0;
    auto start = [&](int l) {
        count[l] = 0;
        if (next >= width_px) {
            active[l] = 0;
            zr[l] = zi[l] = cr[l] = ci[l] = 0.0;
            return;
        }
        active[l] = -1;
        const float fx = static_cast<float>(next++ * static_cast<double>(sx) - 1.0);
        zr[l] = static_cast<double>(f.half_width) * fx + static_cast<double>(f.centre_x);
        zi[l] = y_part;
        cr[l] = f.julia ? f.chosen_c.re : zr[l];
        ci[l] = f.julia ? f.chosen_c.im : zi[l];
    };
    for (int l = 0; l < 8; ++l) start(l);
    for (;;) {
        Mask8 inside;
        if (f.norm_bailout)
            inside = zr * zr + zi * zi < radius;
        else
            inside =
                ((Vec8)((Mask8)zr & magnitude) < radius) & ((Vec8)((Mask8)zi & magnitude) < radius);
        const Mask8 ends = active & (~inside | (count >= limit));
        int64_t any_end = 0;
        for (int l = 0; l < 8; ++l) any_end |= ends[l];
        if (any_end != 0) {
            for (int l = 0; l < 8; ++l) {
                if (ends[l] == 0) continue;
                total += static_cast<uint64_t>(count[l]);
                // A new pixel may end at once: it is tested with the others
                // at the next turn, before any step (its count stays 0).
                start(l);
            }
            int64_t any = 0;
            for (int l = 0; l < 8; ++l) any |= active[l];
            if (any == 0) return total;
            continue;
        }
        count -= active;
        Vec8 nr = zr * zr - zi * zi + cr, ni = zr * zi + zi * zr + ci;
        const Vec8 ar = (Vec8)((Mask8)nr & magnitude), ai = (Vec8)((Mask8)ni & magnitude);
        const Mask8 to_zero = (ar < small) | (ai < small);
        const Mask8 to_bailout = ~to_zero & ((ar > big) | (ai > big));
        zr = (Vec8)(((Mask8)nr & ~to_zero & ~to_bailout) | ((Mask8)radius & to_bailout));
        zi = (Vec8)(((Mask8)ni & ~to_zero & ~to_bailout) | ((Mask8)radius & to_bailout));
    }
}

// The same loop in AVX-512's own terms: compares straight into lane masks.
[[gnu::target("avx512f")]] uint64_t minimal_row_avx512(const Fractal& f, float fy, float sx,
                                                       int width_px) {
    const __m512d radius = _mm512_set1_pd(f.bailout), big = _mm512_set1_pd(100.0),
                  small = _mm512_set1_pd(1e-6);
    const __m512i limit = _mm512_set1_epi64(static_cast<int64_t>(f.size)),
                  one = _mm512_set1_epi64(1);
    const double y_part = static_cast<double>(f.half_height) * fy + static_cast<double>(f.centre_y);
    alignas(64) double zr_[8] = {}, zi_[8] = {}, cr_[8] = {}, ci_[8] = {};
    alignas(64) int64_t count_[8] = {};
    __mmask8 active = 0;
    uint64_t total = 0;
    int next = 0;
    auto start = [&](int l) {
        count_[l] = 0;
        if (next >= width_px) {
            active = static_cast<__mmask8>(active & ~(1u << l));
            zr_[l] = zi_[l] = cr_[l] = ci_[l] = 0.0;
            return;
        }
        active = static_cast<__mmask8>(active | (1u << l));
        const float fx = static_cast<float>(next++ * static_cast<double>(sx) - 1.0);
        zr_[l] = static_cast<double>(f.half_width) * fx + static_cast<double>(f.centre_x);
        zi_[l] = y_part;
        cr_[l] = f.julia ? f.chosen_c.re : zr_[l];
        ci_[l] = f.julia ? f.chosen_c.im : zi_[l];
    };
    for (int l = 0; l < 8; ++l) start(l);
    __m512d zr = _mm512_load_pd(zr_), zi = _mm512_load_pd(zi_), cr = _mm512_load_pd(cr_),
            ci = _mm512_load_pd(ci_);
    __m512i count = _mm512_load_si512(count_);
    for (;;) {
        __mmask8 inside;
        if (f.norm_bailout)
            inside = _mm512_cmp_pd_mask(_mm512_add_pd(_mm512_mul_pd(zr, zr), _mm512_mul_pd(zi, zi)),
                                        radius, _CMP_LT_OQ);
        else
            inside = _mm512_cmp_pd_mask(_mm512_abs_pd(zr), radius, _CMP_LT_OQ) &
                     _mm512_cmp_pd_mask(_mm512_abs_pd(zi), radius, _CMP_LT_OQ);
        const __mmask8 ends =
            active & static_cast<__mmask8>(~inside | _mm512_cmpge_epi64_mask(count, limit));
        if (ends != 0) {
            _mm512_store_pd(zr_, zr);
            _mm512_store_pd(zi_, zi);
            _mm512_store_pd(cr_, cr);
            _mm512_store_pd(ci_, ci);
            _mm512_store_si512(count_, count);
            for (int l = 0; l < 8; ++l) {
                if (!(ends >> l & 1)) continue;
                total += static_cast<uint64_t>(count_[l]);
                start(l);  // tested at the next turn, before any step
            }
            if (active == 0) return total;
            zr = _mm512_load_pd(zr_);
            zi = _mm512_load_pd(zi_);
            cr = _mm512_load_pd(cr_);
            ci = _mm512_load_pd(ci_);
            count = _mm512_load_si512(count_);
            continue;
        }
        count = _mm512_mask_add_epi64(count, active, count, one);
        const __m512d nr =
            _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(zr, zr), _mm512_mul_pd(zi, zi)), cr);
        const __m512d ni =
            _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(zr, zi), _mm512_mul_pd(zi, zr)), ci);
        const __m512d ar = _mm512_abs_pd(nr), ai = _mm512_abs_pd(ni);
        const __mmask8 to_zero =
            _mm512_cmp_pd_mask(ar, small, _CMP_LT_OQ) | _mm512_cmp_pd_mask(ai, small, _CMP_LT_OQ);
        const __mmask8 to_bailout =
            static_cast<__mmask8>(~to_zero & (_mm512_cmp_pd_mask(ar, big, _CMP_GT_OQ) |
                                              _mm512_cmp_pd_mask(ai, big, _CMP_GT_OQ)));
        zr = _mm512_mask_mov_pd(_mm512_maskz_mov_pd(static_cast<__mmask8>(~to_zero), nr),
                                to_bailout, radius);
        zi = _mm512_mask_mov_pd(_mm512_maskz_mov_pd(static_cast<__mmask8>(~to_zero), ni),
                                to_bailout, radius);
    }
}

[[gnu::target("avx512f")]] uint64_t minimal_picture_avx512(const Fractal& f) {
    const float sx = static_cast<float>(2.0 / width), sy = static_cast<float>(2.0 / height);
    uint64_t total = 0;
    for (int y = 0; y < height; ++y)
        total += minimal_row_avx512(f, static_cast<float>(y * double(sy) - 1.0), sx, width);
    return total;
}
uint64_t minimal_picture_plain(const Fractal& f) {
    const float sx = static_cast<float>(2.0 / width), sy = static_cast<float>(2.0 / height);
    uint64_t total = 0;
    for (int y = 0; y < height; ++y)
        total += minimal_row<0>(f, static_cast<float>(y * double(sy) - 1.0), sx, width);
    return total;
}

// Kind 0's pictures drawn whole on the drawing thread alone (as one thread
// draws them), against the minimal loop over the same region, size and
// limit; counters engine_s, minimal_s, engine_over_minimal, and the
// engine's orbit alone (bare_s: its counts without colouring or pixels).
void BM_KindZeroVsMinimal(benchmark::State& state) {
    Stage& s = stage();
    s.engine.picture_hook = post_at_completion;
    s.engine.threads = 1;
    const bool wide = __builtin_cpu_supports("avx512f");
    double engine = 0, minimal = 0, bare = 0;
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            if (p.kind != 0) continue;
            std::unique_ptr<Mandel> drawn = s.chosen_picture(p.seed);
            std::unique_ptr<Mandel> counted = s.chosen_picture(p.seed);
            engine += draw_whole(*drawn);
            uint64_t steps = 0;
            bare += count_bare(*counted, &steps);
            const Fractal f = counted->fractal();
            const auto t0 = std::chrono::steady_clock::now();
            const uint64_t total = wide ? minimal_picture_avx512(f) : minimal_picture_plain(f);
            minimal += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (total != steps) {
                state.SkipWithError("the minimal loop's counts differ from the engine's");
                s.engine.picture_hook = nullptr;
                return;
            }
        }
    }
    s.engine.picture_hook = nullptr;
    state.counters["engine_s"] = engine / state.iterations();
    state.counters["minimal_s"] = minimal / state.iterations();
    state.counters["bare_s"] = bare / state.iterations();
    state.counters["engine_over_minimal"] = engine / minimal;
    state.counters["avx512"] = wide;
}

// The same pictures drawn with crmath and with the host library's functions,
// right after each other.
void BM_CorrectlyRoundedVsHost(benchmark::State& state) {
    Stage& s = stage();
    s.engine.picture_hook = post_at_completion;
    uint64_t allocs = 0;
    double ours = 0, host = 0;
    double ours_by_kind[10] = {}, host_by_kind[10] = {};
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            state.PauseTiming();
            std::unique_ptr<Mandel> a = s.chosen_picture(p.seed);
            std::unique_ptr<Mandel> b = s.chosen_picture(p.seed);
            state.ResumeTiming();
            const double f = draw_full(*a, &allocs);
            crmath::use_host_libm = true;
            const double g = draw_full(*b, &allocs);
            crmath::use_host_libm = false;
            ours += f;
            host += g;
            ours_by_kind[p.kind] += f;
            host_by_kind[p.kind] += g;
        }
    }
    s.engine.picture_hook = nullptr;
    state.counters["crmath_s"] = ours / state.iterations();
    state.counters["host_s"] = host / state.iterations();
    state.counters["crmath_over_host"] = ours / host;
    for (int kind : {0, 5, 8, 9})
        state.counters["ratio_kind" + std::to_string(kind)] =
            ours_by_kind[kind] / host_by_kind[kind];
}

// The message arrives right after poll number `arrive` has answered "none";
// the latency runs from that poll to draw_step's return.
int64_t polls_left = 0;
std::chrono::steady_clock::time_point last_quiet_poll;
bool arriving_probe() {
    if (polls_left > 0) {
        if (--polls_left == 0) last_quiet_poll = std::chrono::steady_clock::now();
        return true;
    }
    return false;
}

void BM_MessageLatency(benchmark::State& state) {
    Stage& s = stage();
    s.engine.threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : drawing_threads();
    std::vector<double> latencies;
    Random arrivals(99);
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            if (p.kind != 9) continue;
            std::unique_ptr<Mandel> m = s.chosen_picture(p.seed);
            DrawSurface surface(GetDC(0));
            saver_host.probe = arriving_probe;
            for (int i = 0; i < 200 && !m->finished; ++i) {
                polls_left = 1 + arrivals.next() % 20000;
                m->step(surface);
                if (polls_left == 0)
                    latencies.push_back(std::chrono::duration<double, std::micro>(
                                            std::chrono::steady_clock::now() - last_quiet_poll)
                                            .count());
            }
            saver_host.probe = nullptr;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["max_us"] = latencies.back();
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
        state.counters["samples"] = double(latencies.size());
    }
    state.counters["threads"] = s.engine.threads;
    s.engine.threads = 1;
}

}  // namespace

BENCHMARK(BM_FullVsBare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_KindZeroVsMinimal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CorrectlyRoundedVsHost)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MessageLatency)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
