// The platform's hot paths: the engine's per-orbit-step peek, its per-pixel
// SetPixel and the per-step palette rotation.
#include <benchmark/benchmark.h>

#include "platform/testing/harness.h"
#include "platform/win16.h"

namespace {

using namespace w16;

HWND make_saver_window() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = 1;
    wc.lpszClassName = "BenchWindow";
    RegisterClass(&wc);
    HWND w =
        CreateWindowEx(0, "BenchWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 1, 0);
    // DefWindowProc answers WM_PAINT by validating the window, which lets this drain end: until
    // then the queue would keep offering the paint message. Emptying it here keeps what window
    // creation left behind out of the timed loops.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return w;
}

void BM_PeekNoRemoveNothingWaiting(benchmark::State& state) {
    harness::start();
    HWND w = make_saver_window();
    MSG msg;
    for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    harness::stop();
}
BENCHMARK(BM_PeekNoRemoveNothingWaiting);

// The same on a display that presents (the frame clock is read now and then).
void BM_PeekNoRemoveWithFrameClock(benchmark::State& state) {
    harness::Options o;
    // 16667 microseconds a frame is about 60 frames a second (1,000,000 / 16667).
    o.refresh_us = 16667;
    harness::start(o);
    HWND w = make_saver_window();
    MSG msg;
    for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    harness::stop();
}
BENCHMARK(BM_PeekNoRemoveWithFrameClock);

LOGPALETTE ramp() {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 236;
    // PC_RESERVED marks an entry as one AnimatePalette may change; entries without it are left
    // alone. Entry 0 is (0, 255, 0) and entry 235 is (235, 20, 0).
    for (int i = 0; i < 236; ++i)
        lp.palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 0, PC_RESERVED};
    return lp;
}

void BM_SetPixelPaletteIndexVga256(benchmark::State& state) {
    harness::start();
    HWND w = make_saver_window();
    HDC dc = GetDC(w);
    LOGPALETTE lp = ramp();
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    INT x = 0, y = 0;
    WORD i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SetPixel(dc, x, y, PALETTEINDEX(i)));
        if (++x == 640) {
            x = 0;
            if (++y == 480) y = 0;
        }
        // The index wraps separately from x: 640 = 2 * 236 + 168, so the second row starts at
        // index 168, not 0.
        if (++i == 236) i = 0;
    }
    ReleaseDC(w, dc);
    harness::stop();
}
BENCHMARK(BM_SetPixelPaletteIndexVga256);

void BM_AnimatePalette236(benchmark::State& state) {
    harness::start();
    HDC dc = GetDC(0);
    LOGPALETTE lp = ramp();
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    PALETTEENTRY entries[236];
    // Each colour moves down one place and the first wraps round, so entries[235] is the ramp's
    // entry 0. The shift is done before the loop to keep it out of the timing.
    for (int i = 0; i < 236; ++i) entries[i] = lp.palPalEntry[(i + 1) % 236];
    for (auto _ : state) {
        AnimatePalette(pal, 0, 236, entries);
        benchmark::ClobberMemory();
    }
    ReleaseDC(0, dc);
    harness::stop();
}
BENCHMARK(BM_AnimatePalette236);

}  // namespace
