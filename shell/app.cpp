/*
 * Holds the start-up globals and runs the message loop. start_up_on_display reads the clock,
 * pointer and screen size, and set_arguments stores the start arguments; run then needs
 * main_window set, as it uses its handle at once.
 */
#include "shell/app.h"

#include "colour/palette.h"
#include "colour/screen.h"
#include "platform/display.h"
#include "shell/window.h"

using namespace w16;

App app;
int32_t program_start_ms = 0;
POINT mouse_ref{0, 0};
bool mouse_ref_known = true;

App::App() = default;

// When run_on_display has already deleted the palette, it has also cleared the pointer, so this
// delete does nothing.
App::~App() {
    delete screen.palette;
    screen.palette = nullptr;
}

void App::set_arguments(HINSTANCE inst, HINSTANCE prev, const char* line, INT show) {
    instance = inst;
    prev_instance = prev;
    command_line = line ? line : "";
    show_command = show;
}

HICON App::load_icon(const char* name) const {
    return LoadIcon(instance, name ? name : "APP_ICON");
}

HICON App::load_icon(UINT number) const {
    return LoadIcon(instance, MAKEINTRESOURCE(number));
}

void App::run() {
    const HWND h = main_window->hwnd;
    ShowWindow(h, show_command);
    UpdateWindow(h);
    MSG msg{};
    bool idle_mode = true;
    for (;;) {
        if (idle_mode) {
            if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                // PeekMessage hands over WM_QUIT like any other message, whereas GetMessage
                // reports it by returning 0.
                if (msg.message == WM_QUIT) break;
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else if (!main_window->idle()) {
                // Nothing sets this back: once idle returns false, the loop blocks in GetMessage
                // and stops calling idle.
                idle_mode = false;
            }
        } else {
            if (!GetMessage(&msg, 0, 0, 0)) break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    exit_code = static_cast<INT>(msg.wParam);
}

void start_up_on_display() {
    program_start_ms = clock_ms();
    mouse_ref = POINT{0, 0};
    GetCursorPos(&mouse_ref);
    mouse_ref_known = cursor_position_known();
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
}
