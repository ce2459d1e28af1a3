// Shared set-up of the shell tests: a small headless vga256 screen on the
// virtual clock, a private profile and TEMP folder, the resources, and the
// program's globals as a fresh start leaves them; helpers that run a saver
// window message by message.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/saver2.h"
#include "engine/saver_host.h"
#include "foundation/block_pool.h"
#include "foundation/profile.h"
#include "foundation/trace.h"
#include "platform/testing/dialog_harness.h"
#include "platform/testing/harness.h"
#include "platform/user/message_box.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/savewin.h"
#include "shell/settings.h"

namespace shell_test {

namespace fs = std::filesystem;

inline constexpr int screen_w = 64;
inline constexpr int screen_h = 48;

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zephlume-shell-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "temp");
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("TEMP", (folder / "temp").c_str(), 1);
        unsetenv("QZ");
        w16::harness::start(w16::DisplayKind::vga256, width, height);
        w16::dialog_harness::reset();
        w16::reset_message_boxes();
        res::register_resources();
        ensure_block_pool();
        start_up_on_display();
        trace_on = false;
        t_search_done = false;
        cursor_hidden = false;
        dialog_open = false;
        saver_host = SaverHost{};
        app.set_arguments(1, 0, "/s", w16::SW_SHOWNORMAL);
        app.exit_code = 0;
        // The same pictures on every run, whatever the calendar says.
        app.rand.reseed(1995);
    }

    void TearDown() override {
        close_saver();
        // A check that lives in a dialog step must not pass by never running.
        EXPECT_EQ(w16::dialog_harness::steps_left(), 0u)
            << "scripted dialog steps did not run: the dialog never opened, or closed early";
        w16::dialog_harness::reset();
        w16::harness::stop();
        release_block_pool();
        unsetenv("QZ");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A saver window made as saver mode makes it, shown but not yet painted.
    SaveWin* start_saver(const char* command_line = "/s") {
        line = command_line;
        app.set_arguments(1, 0, line.c_str(), w16::SW_SHOWNORMAL);
        window = new SaveWin;
        app.main_window = window;
        w16::ShowWindow(window->hwnd, w16::SW_SHOWNORMAL);
        return window;
    }

    // Ends the saver window as the program does (if it has not ended
    // itself): its system window goes first, then the object, then the
    // palette of `screen`.
    void close_saver() {
        if (window && w16::IsWindow(window->hwnd)) w16::DestroyWindow(window->hwnd);
        pump_input();
        delete window;
        window = nullptr;
        app.main_window = nullptr;
        delete screen.palette;
        screen.palette = nullptr;
        quit = false;
    }

    // Handles every waiting message that is not a paint.
    void pump_input() {
        w16::MSG msg;
        for (int guard = 0; guard < 100000; ++guard) {
            if (!w16::PeekMessage(&msg, 0, 0, 0, w16::PM_NOREMOVE)) return;
            if (msg.message == w16::WM_PAINT) return;
            w16::PeekMessage(&msg, 0, 0, 0, w16::PM_REMOVE);
            if (msg.message == w16::WM_QUIT) {
                quit = true;
                app.exit_code = static_cast<w16::INT>(msg.wParam);
                return;
            }
            w16::TranslateMessage(&msg);
            w16::DispatchMessage(&msg);
        }
    }

    // Handles waiting input, then at most `paints` paint cycles (fewer when
    // the window stops asking for them).
    void run_paints(int paints) {
        for (int i = 0; i < paints && !quit; ++i) {
            pump_input();
            if (quit) return;
            w16::MSG msg;
            if (!w16::PeekMessage(&msg, 0, w16::WM_PAINT, w16::WM_PAINT, w16::PM_REMOVE)) return;
            w16::DispatchMessage(&msg);
        }
        pump_input();
    }

    // The seed of the current saver's own generator: a new saver has a new one.
    int32_t saver_seed() const {
        return window && window->current_saver ? window->current_saver->rand.seed() : -1;
    }

    // Runs paint cycles until a new saver replaces the current one.
    bool next_picture(int limit = 20) {
        const int32_t before = saver_seed();
        for (int i = 0; i < limit && !quit; ++i) {
            run_paints(1);
            if (saver_seed() != before) return true;
        }
        return false;
    }

    // The saver window has closed itself (its system window is gone and the
    // quit message was posted).
    bool ended() {
        pump_input();
        return quit && !w16::IsWindow(window->hwnd);
    }

    void key(w16::WPARAM vk, w16::harness::Mods mods = {}, char character = 0) {
        w16::harness::press(vk, mods, character);
        pump_input();
    }
    void chars(const std::string& text) {
        w16::harness::type(text);
        pump_input();
    }

    std::string trace_path() const { return (folder / "temp" / "trace.txt").string(); }
    std::string trace_text() const {
        std::ifstream in(trace_path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool trace_exists() const { return fs::exists(trace_path()); }
    // Makes control.ini a file no write may touch (it holds a zero byte,
    // so it is no text): every profile write then fails.
    void make_profile_unwritable() const {
        fs::create_directories(folder / "config" / "zephlume");
        std::ofstream out(folder / "config" / "zephlume" / "control.ini", std::ios::binary);
        out.write("[x]\n\0", 5);
    }
    std::string ini_text() const {
        std::ifstream in(folder / "config" / "zephlume" / "control.ini");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The screen of the test; dialogs need room for their mouse clicks.
    int width = screen_w;
    int height = screen_h;
    fs::path folder;
    std::string line;
    SaveWin* window = nullptr;
    bool quit = false;
};

}  // namespace shell_test
