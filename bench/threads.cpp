// Pictures computed ahead on every core: the benchmarks' fixed list of
// pictures (kinds 0, 5, 8 and 9) at 1920 x 1080, each drawn whole through
// step + draw_step on one thread and then with workers, side by side.
//
//   BM_Threads    counters cores (C, the processors this process may use),
//                 threads, one_s and many_s (the whole list), speedup
//                 (one_s / many_s), wanted (0.6 x C), and per kind
//                 speedup_kindK and one_kindK_s.
//
// Run it pinned to the cores it is to be judged on, for example
//   taskset -c 0-5 build/bench/bench_threads
// The workers run at the lowest priority, so on a machine busy with other
// work they get next to no time; ZEPHLUME_BENCH_NORMAL_PRIORITY=1 runs them
// at normal priority to measure what the threads themselves can do there.
// The search is not timed: every picture is chosen before the clock starts.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdlib>
#include <string>

#include "bench/stage.h"
#include "engine/ahead.h"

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
    picture_hook = post_at_completion;
    double one = 0, many = 0;
    double one_by_kind[10] = {}, many_by_kind[10] = {};
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            for (int n : {1, threads}) {
                state.PauseTiming();
                std::unique_ptr<Mandel> m = s.chosen_picture(p.seed);
                if (m->kind != p.kind || m->finished) {
                    state.SkipWithError("a seed's picture is not of its listed kind");
                    picture_hook = nullptr;
                    return;
                }
                saver_host.threads = n;
                state.ResumeTiming();
                const double seconds = draw_whole(*m);
                (n == 1 ? one : many) += seconds;
                (n == 1 ? one_by_kind : many_by_kind)[p.kind] += seconds;
            }
        }
    }
    saver_host.threads = 1;
    picture_hook = nullptr;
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

}  // namespace

BENCHMARK(BM_Threads)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
