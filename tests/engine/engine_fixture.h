// The display fixture plus the saver window's seam: no_msg() answered by a
// countdown (a message "arrives" when it runs out), the seam reset after
// every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ahead.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "tests/colour/display_fixture.h"

// Polls answered "no message" before one arrives; negative: never.
inline int64_t polls_before_message = -1;
inline int64_t polls_made = 0;

inline bool countdown_probe() {
    ++polls_made;
    if (polls_before_message < 0) return true;
    if (polls_before_message == 0) return false;
    --polls_before_message;
    return true;
}

class EngineFixture : public DisplayFixture {
  protected:
    void SetUp() override {
        saver_host = SaverHost{};
        saver_host.probe = countdown_probe;
        polls_before_message = -1;
        polls_made = 0;
    }
    void TearDown() override {
        PixelsAhead::reap_retired(true);
        saver_host = SaverHost{};
        picture_hook = nullptr;
        DisplayFixture::TearDown();
    }

    // The surface every step draws on: the whole screen.
    struct ScreenSurface : DrawSurface {
        ScreenSurface() : DrawSurface(w16::GetDC(0)) {}
    };
};
