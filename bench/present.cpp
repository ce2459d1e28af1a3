// What showing the emulated screen on a real one costs.
//
// Needs an X display of at least 1920 x 1080 (a real one, or
//   xvfb-run -s "-screen 0 1920x1080x24 -noreset" build/bench/bench_present
// ); without one the benchmarks that need it are skipped. Each benchmark
// opens the display anew; without -noreset (Xvfb resets when its last
// client leaves) SDL could not open it again after the shared-memory run.
//
// - ScanOut: converting one 1920 x 1080 vga256 frame through the palette
//   into host pixels, in memory.
// - ConvertAndPresent: the same plus getting it onto the screen, the
//   palette changed every time so every pixel is converted: shared:0
//   through SDL's window surface (each update waits for the X server),
//   shared:1 through memory shared with the server, as the saver's screen
//   goes (an update waits only while the server still copies the last).
// - Drawing/headless and Drawing/presenting: the drawing path (an
//   escape-time loop per pixel, a non-removing peek per orbit step, SetPixel,
//   a palette rotation every 1000 pixels) in a valid window, as inside the
//   saver's paint cycle, on the headless display and on the SDL display
//   presenting at the display's refresh rate, side by side; "vs_headless"
//   is the presenting run's speed over the headless run's.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/scanout.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/win16.h"

using namespace w16;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != 0;
}

struct TestFrame {
    std::vector<uint8_t> slots = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight);
    PALETTEENTRY palette[256] = {};
    uint64_t version = 1;

    TestFrame() {
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i] = static_cast<uint8_t>((i / 7) % 236 + 10);
        for (int i = 0; i < 256; ++i) {
            palette[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                      static_cast<BYTE>(i * 3), 0};
        }
    }
    // Rotates the picture's entries, as colour cycling does.
    void cycle() {
        const PALETTEENTRY first = palette[10];
        for (int i = 10; i < 245; ++i) palette[i] = palette[i + 1];
        palette[245] = first;
        ++version;
    }
    FrameView view() const {
        FrameView v{};
        v.kind = DisplayKind::vga256;
        v.width = kWidth;
        v.height = kHeight;
        v.slots = slots.data();
        v.palette = palette;
        v.pixels_version = 1;
        v.palette_version = version;
        return v;
    }
};

void BM_ScanOut(benchmark::State& state) {
    TestFrame frame;
    sdl::ScanOut scanout;
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    const sdl::ScreenFit fit = sdl::fit_screen(kWidth, kHeight, kWidth, kHeight);
    for (auto _ : state) {
        frame.cycle();
        const FrameView v = frame.view();
        scanout.take_palette(v);
        scanout.convert_rows(v, 0, kHeight, fit, reinterpret_cast<uint8_t*>(out.data()), kWidth * 4,
                             kWidth, kHeight);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScanOut)->Unit(benchmark::kMillisecond);

void BM_ConvertAndPresent(benchmark::State& state) {
    if (!have_display() || SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no X display");
        return;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        state.SkipWithError("cannot open a window");
        SDL_Quit();
        return;
    }
    TestFrame frame;
    {
        sdl::WindowPainter painter(window, state.range(0) != 0);
        FrameView previous = frame.view();
        painter.show(previous, nullptr);
        for (auto _ : state) {
            frame.cycle();
            const FrameView v = frame.view();
            painter.show(v, &previous);
            previous = v;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_ConvertAndPresent)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

LRESULT quiet_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProc(hwnd, message, wparam, lparam);
}

double g_headless_rate = 0;

// The drawing path: every pixel an escape-time loop that peeks at the
// queue once per step, as the engine does.
void BM_Drawing(benchmark::State& state) {
    const bool presenting = state.range(0) != 0;
    DisplayConfig config{DisplayKind::vga256, kWidth, kHeight};
    if (presenting) {
        if (!have_display()) {
            state.SkipWithError("no X display");
            return;
        }
        SdlStart start = make_sdl_backend(SdlMode::saver, config);
        if (!start.backend) {
            std::fprintf(stderr, "bench_present: %s\n", start.error.c_str());
            state.SkipWithError(start.error.c_str());
            return;
        }
        start_display(start.config, std::move(start.backend));
    } else {
        start_display(config);
    }
    WNDCLASS cls{};
    cls.lpfnWndProc = quiet_proc;
    cls.lpszClassName = "BenchDrawing";
    RegisterClass(&cls);
    const HWND hwnd = CreateWindowEx(0, "BenchDrawing", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                     kHeight, 0, 0, 0, 0);
    // The saver draws inside a paint cycle, so its window is valid while it
    // draws: nothing waits, and a peek takes the fast path. A window left
    // invalid would make every peek find the WM_PAINT it owes.
    ValidateRect(hwnd, nullptr);
    const HDC dc = GetDC(hwnd);
    LOGPALETTE log{};
    log.palVersion = 0x300;
    log.palNumEntries = 236;
    for (int i = 0; i < 236; ++i) {
        log.palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(i * 5),
                                          static_cast<BYTE>(255 - i), PC_RESERVED};
    }
    const HPALETTE palette = CreatePalette(&log);
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);

    int64_t pixels = 0;
    int x = 0, y = 0;
    MSG msg;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            const double cr = -2.0 + 3.0 * x / kWidth, ci = -1.2 + 2.4 * y / kHeight;
            double zr = 0, zi = 0;
            int k = 0;
            for (; k < 64 && zr * zr + zi * zi < 4.0; ++k) {
                const double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
                benchmark::DoNotOptimize(PeekMessage(&msg, hwnd, 0, 0, PM_NOREMOVE));
            }
            SetPixel(dc, static_cast<INT>(x), static_cast<INT>(y), PALETTEINDEX(k % 236));
            if (++x == kWidth) {
                x = 0;
                if (++y == kHeight) y = 0;
            }
        }
        pixels += 1000;
        // Between paints the saver's message loop takes what came in (the
        // SDL window's own events among it); left waiting, it would send
        // every peek down the slow path.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        // Rotating the palette, as a cycling picture does.
        const PALETTEENTRY first = log.palPalEntry[0];
        for (int i = 0; i < 235; ++i) log.palPalEntry[i] = log.palPalEntry[i + 1];
        log.palPalEntry[235] = first;
        AnimatePalette(palette, 0, 236, log.palPalEntry);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    state.SetItemsProcessed(pixels);
    const double rate = static_cast<double>(pixels) / took.count();
    if (!presenting) {
        g_headless_rate = rate;
    } else if (g_headless_rate > 0) {
        state.counters["vs_headless"] = rate / g_headless_rate;
    }
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    DeleteObject(palette);
    stop_display();
}
BENCHMARK(BM_Drawing)
    ->ArgName("presenting")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace
