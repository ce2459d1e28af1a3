// Whether a saver may take the screen it would own: a protected start on a
// Wayland desktop goes to the session lock where the compositor offers it
// and is refused where not; everything else runs.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/screen_hold.h"

namespace {

TEST(ScreenHold, AProtectedStartOnWaylandTakesTheLockOrIsRefused) {
    struct Case {
        bool protected_run;
        DesktopHold desktop;
        ScreenHold expected;
    };
    const Case cases[] = {
        {false, {false, false}, ScreenHold::own_grab},
        {true, {false, false}, ScreenHold::own_grab},
        {false, {true, false}, ScreenHold::own_grab},
        {false, {true, true}, ScreenHold::own_grab},
        {true, {true, false}, ScreenHold::refused},
        {true, {true, true}, ScreenHold::session_lock},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen_hold_for(c.protected_run, c.desktop), c.expected)
            << c.protected_run << c.desktop.wayland << c.desktop.session_lock;
    }
}

TEST(ScreenHold, TheRefusalIsOneLineThatNamesTheWayOut) {
    const char* line = cannot_hold_screen_line;
    ASSERT_GT(std::strlen(line), 0u);
    EXPECT_EQ(std::strchr(line, '\n'), line + std::strlen(line) - 1);
    EXPECT_NE(std::strstr(line, "screen locker"), nullptr);
    EXPECT_NE(std::strstr(line, "zephlume /a"), nullptr);
    EXPECT_NE(std::strstr(line, "ext-session-lock-v1"), nullptr);
    EXPECT_NE(kExitCannotHoldScreen, 0);
    EXPECT_NE(kExitCannotHoldScreen, 1);
    EXPECT_NE(kExitCannotHoldScreen, 2);
}

}  // namespace
