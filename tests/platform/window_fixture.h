// A fresh headless display per test and a window class whose procedure
// records every message and lets a test answer chosen ones.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/testing/harness.h"
#include "platform/win16.h"

namespace w16::testing {

// One call of the window procedure, with its arguments as they came; the handle is only compared,
// so it may belong to a window already destroyed.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Every window of the class shares one procedure, which logs the message, then asks the test's
// handler for it or falls back to DefWindowProc. A test sets handlers before the action and reads
// the log after it.
class WindowTest : public ::testing::Test {
  protected:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    void SetUp() override {
        harness::start();
        // Must be set before the first window is made, since proc uses it unchecked.
        current = this;
        WNDCLASS wc{};
        wc.lpfnWndProc = &WindowTest::proc;
        wc.cbWndExtra = 8;
        wc.hInstance = kInstance;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "TestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        harness::stop();
        current = nullptr;
    }

    // The id travels in the menu argument, where a child window keeps its control id. Returns 0
    // when creation is refused.
    HWND make(DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = 0, INT x = 0, INT y = 0,
              INT cx = 100, INT cy = 80, INT id = 0) {
        return CreateWindowEx(0, "TestWindow", "test", style, x, y, cx, cy, parent,
                              static_cast<HMENU>(id), kInstance, 0);
    }

    // Messages of one kind seen so far, for one window (0: any).
    std::vector<Seen> seen(UINT message, HWND hwnd = 0) const {
        std::vector<Seen> out;
        for (const Seen& s : log)
            if (s.message == message && (hwnd == 0 || s.hwnd == hwnd)) out.push_back(s);
        return out;
    }
    std::vector<UINT> messages_of(HWND hwnd) const {
        std::vector<UINT> out;
        for (const Seen& s : log)
            if (s.hwnd == hwnd) out.push_back(s.message);
        return out;
    }

    static LRESULT proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        WindowTest* t = current;
        // Logged before the handler runs, so messages sent from inside a handler follow the one
        // that caused them.
        t->log.push_back({hwnd, message, wparam, lparam});
        auto it = t->handlers.find(message);
        if (it != t->handlers.end()) return it->second(hwnd, message, wparam, lparam);
        return DefWindowProc(hwnd, message, wparam, lparam);
    }

    static constexpr HINSTANCE kInstance = 1;
    // A window procedure has no object argument, so the running fixture is found here.
    static inline WindowTest* current = nullptr;
    std::vector<Seen> log;
    std::map<UINT, Handler> handlers;
};

}  // namespace w16::testing
