// The cost of the foundation's hot value operations: drawing from the
// generator, and copying and assigning strings. A string copy must not copy
// text or touch the general heap: every allocation of the program goes
// through the counting operator new below, and the string benchmarks report
// the heap allocations made per copy (the figure must be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "foundation/random.h"
#include "foundation/string.h"

#include "bench/allocation_counter.h"

namespace {

// Runs body once per iteration and reports the heap allocations it made.
template <class Body>
void count_allocations(benchmark::State& state, Body body) {
    uint64_t before = heap_allocations();
    for (auto _ : state) body();
    uint64_t made = heap_allocations() - before;
    state.counters["heap_allocs_per_op"] =
        static_cast<double>(made) / static_cast<double>(state.iterations());
}

void BM_RandomNext(benchmark::State& state) {
    Random random(1);
    for (auto _ : state) benchmark::DoNotOptimize(random.next());
}
BENCHMARK(BM_RandomNext);

void BM_StringCopy(benchmark::State& state) {
    const String original("a text that is never copied by a copy of its handle");
    count_allocations(state, [&] {
        String copy(original);
        benchmark::DoNotOptimize(copy.rep());
    });
}
BENCHMARK(BM_StringCopy);

void BM_StringAssign(benchmark::State& state) {
    const String a("first text");
    const String b("second text");
    String target;
    count_allocations(state, [&] {
        target = a;
        benchmark::DoNotOptimize(target.rep());
        target = b;
        benchmark::DoNotOptimize(target.rep());
    });
}
BENCHMARK(BM_StringAssign);

// A handle made on the heap comes from the handle free list.
void BM_StringHeapHandle(benchmark::State& state) {
    const String original("shared");
    count_allocations(state, [&] {
        String* handle = new String(original);
        benchmark::DoNotOptimize(handle);
        delete handle;
    });
}
BENCHMARK(BM_StringHeapHandle);

// For comparison: a new string takes its text buffer from the heap (one
// allocation), its body from the body free list.
void BM_StringMake(benchmark::State& state) {
    count_allocations(state, [&] {
        String made("made");
        benchmark::DoNotOptimize(made.rep());
    });
}
BENCHMARK(BM_StringMake);

}  // namespace
