// Pictures computed ahead on every core: the benchmarks' fixed list of
// pictures (kinds 0, 5, 8 and 9) at 1920 x 1080, each drawn whole through
// step + draw_step on one thread and then with workers, side by side.
//
//   BM_Threads    counters cores (C, the processors this process may use),
//                 threads, one_s and many_s (the whole list), speedup
//                 (one_s / many_s), wanted (0.6 x C), and per kind
//                 speedup_kindK and one_kindK_s.
//   BM_LanesOnWorkers  the same list drawn with workers on every usable
//                 core, the workers' rows one pixel at a time (ZEPHLUME_LANES=1)
//                 and then in the widest vector lanes the CPU has, side by
//                 side: counters lanes (the width), one_lane_s, lanes_s, gain
//                 (one_lane_s / lanes_s), and per kind gain_kindK.
//
// Run it pinned to the cores it is to be judged on, for example
//   taskset -c 0-5 build/bench/bench_threads
// The workers give way to other work (they pause while their processor is
// wanted), so on a machine busy with other work they get next to no time;
// ZEPHLUME_BENCH_NORMAL_PRIORITY=1 keeps them working to measure what the
// threads themselves can do there.
// The search is not timed: every picture is chosen before the clock starts.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdlib>
#include <string>

#include "bench/stage.h"
#include "engine/ahead.h"
#include "foundation/crmath_lanes.h"

namespace {

using namespace bench_support;

int usable_cores() {
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
    return CPU_COUNT(&usable);
}

void BM_Threads(benchmark::State& state) {
    static Stage s(1920, 1080);
    const int threads = drawing_threads();
    const char* normal = std::getenv("ZEPHLUME_BENCH_NORMAL_PRIORITY");
    PixelsAhead::lowest_priority = !(normal && std::string(normal) == "1");
    s.engine.picture_hook = post_at_completion;
    double one = 0, many = 0;
    double one_by_kind[10] = {}, many_by_kind[10] = {};
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            for (int n : {1, threads}) {
                state.PauseTiming();
                std::unique_ptr<Mandel> m = s.chosen_picture(p.seed);
                if (m->kind != p.kind || m->finished) {
                    state.SkipWithError("a seed's picture is not of its listed kind");
                    s.engine.picture_hook = nullptr;
                    return;
                }
                s.engine.threads = n;
                state.ResumeTiming();
                const double seconds = draw_whole(*m);
                (n == 1 ? one : many) += seconds;
                (n == 1 ? one_by_kind : many_by_kind)[p.kind] += seconds;
            }
        }
    }
    s.engine.threads = 1;
    s.engine.picture_hook = nullptr;
    const int cores = usable_cores();
    state.counters["cores"] = cores;
    state.counters["threads"] = threads;
    state.counters["one_s"] = one / state.iterations();
    state.counters["many_s"] = many / state.iterations();
    state.counters["speedup"] = one / many;
    state.counters["wanted"] = 0.6 * cores;
    state.counters["idle_priority"] = PixelsAhead::lowest_priority;
    for (int kind : {0, 5, 8, 9}) {
        state.counters["speedup_kind" + std::to_string(kind)] =
            one_by_kind[kind] / many_by_kind[kind];
        state.counters["one_kind" + std::to_string(kind) + "_s"] =
            one_by_kind[kind] / state.iterations();
    }
}

void BM_LanesOnWorkers(benchmark::State& state) {
    static Stage s(1920, 1080);
    const int threads = drawing_threads();
    const int widest = crmath::lanes::widest();
    if (widest == 1) {
        state.SkipWithError("this CPU has no vector lanes");
        return;
    }
    const char* normal = std::getenv("ZEPHLUME_BENCH_NORMAL_PRIORITY");
    PixelsAhead::lowest_priority = !(normal && std::string(normal) == "1");
    s.engine.picture_hook = post_at_completion;
    s.engine.threads = threads;
    double one = 0, wide = 0;
    double one_by_kind[10] = {}, wide_by_kind[10] = {};
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            for (int lanes : {1, widest}) {
                state.PauseTiming();
                crmath::lanes::use(lanes);
                std::unique_ptr<Mandel> m = s.chosen_picture(p.seed);
                state.ResumeTiming();
                const double seconds = draw_whole(*m);
                (lanes == 1 ? one : wide) += seconds;
                (lanes == 1 ? one_by_kind : wide_by_kind)[p.kind] += seconds;
            }
        }
    }
    crmath::lanes::use(crmath::lanes::max_width);
    s.engine.threads = 1;
    s.engine.picture_hook = nullptr;
    state.counters["cores"] = usable_cores();
    state.counters["threads"] = threads;
    state.counters["lanes"] = widest;
    state.counters["one_lane_s"] = one / state.iterations();
    state.counters["lanes_s"] = wide / state.iterations();
    state.counters["gain"] = one / wide;
    for (int kind : {0, 5, 8, 9})
        state.counters["gain_kind" + std::to_string(kind)] = one_by_kind[kind] / wide_by_kind[kind];
}

}  // namespace

BENCHMARK(BM_Threads)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LanesOnWorkers)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
