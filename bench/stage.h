// What the engine benchmarks share: the fixed list of pictures, and the
// stage they are drawn on (the headless vga256 display of a chosen size, a
// window standing in for the saver window, the application generator and
// the palette).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "colour/palette.h"
#include "colour/screen.h"
#include "colour/surface.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "foundation/random.h"
#include "platform/display.h"
#include "platform/kernel/clock.h"
#include "platform/win16.h"

namespace bench_support {

// Application seeds whose first pictures are kinds 0, 5, 8 and 9.
struct Picture {
    int32_t seed;
    int16_t kind;
};
inline constexpr Picture pictures[] = {
    {1, 0}, {2, 0},  {7, 0},  {11, 0}, {16, 0}, {8, 5}, {30, 5}, {31, 5}, {34, 5}, {45, 5},
    {4, 8}, {12, 8}, {13, 8}, {14, 8}, {17, 8}, {5, 9}, {15, 9}, {18, 9}, {20, 9}, {22, 9},
};

inline w16::LRESULT quiet_proc(w16::HWND hwnd, w16::UINT message, w16::WPARAM wparam,
                               w16::LPARAM lparam) {
    return w16::DefWindowProc(hwnd, message, wparam, lparam);
}

inline w16::HWND stage_window = 0;

// Made once per program.
struct Stage {
    Stage(int width, int height) {
        using namespace w16;
        start_display(DisplayConfig{DisplayKind::vga256, width, height});
        use_virtual_clock(0);
        WNDCLASS cls{};
        cls.lpfnWndProc = quiet_proc;
        cls.lpszClassName = "ZephlumeBenchSaver";
        RegisterClass(&cls);
        window =
            CreateWindowEx(0, cls.lpszClassName, "", WS_POPUP, 0, 0, width, height, 0, 0, 0, 0);
        ValidateRect(window, nullptr);
        stage_window = window;
        saver_host = SaverHost{};
        saver_host.window = window;
        screen.width = static_cast<int16_t>(width);
        screen.height = static_cast<int16_t>(height);
        app = std::make_unique<Random>(1);
    }

    // The first picture of an application seed, chosen but not drawn: the
    // palette made from the seed, prior_rand, the saver.
    std::unique_ptr<Mandel> chosen_picture(int32_t seed) {
        using namespace w16;
        app->reseed(seed);
        delete screen.palette;
        screen.palette = new Palette(*app, true);
        HDC hdc = GetDC(0);
        SelectPalette(hdc, screen.palette->handle, FALSE);
        RealizePalette(hdc);
        ReleaseDC(0, hdc);
        app->next();  // prior_rand
        engine.rand = app.get();
        engine.palette = screen.palette;
        engine.width = screen.width;
        engine.height = screen.height;
        auto m = std::make_unique<Mandel>(engine);
        m->choose_fractal();
        return m;
    }

    std::unique_ptr<Random> app;
    w16::HWND window = 0;
    // What the savers of chosen_picture read (the latest palette); the
    // benchmarks choose its threads.
    EngineContext engine;
};

// Ends the picture at its completion, before its hold (a message alone no
// longer ends the hold, which on the virtual clock would cycle the colours
// through a whole minute): as "f" would, and with a message for the saver
// window, so that the step returns.
inline void post_at_completion(Saver& saver, PictureEvent) {
    saver.finished = 1;
    w16::PostMessage(stage_window, w16::WM_USER, 0, 0);
}

inline void take_posted_message() {
    w16::MSG msg;
    while (w16::PeekMessage(&msg, stage_window, 0, 0, w16::PM_REMOVE)) {
    }
    w16::ValidateRect(stage_window, nullptr);
}

// A whole picture through step + draw_step as the saver window runs them,
// the hold phase ended at once (engine.picture_hook must be post_at_completion);
// returns the seconds it took.
inline double draw_whole(Mandel& m) {
    DrawSurface surface(w16::GetDC(0));
    const auto t0 = std::chrono::steady_clock::now();
    while (!m.finished) m.step(surface);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    take_posted_message();
    return seconds;
}

}  // namespace bench_support
