// A display to draw on (the display fixture's, without its palette in
// screen), the engine's context made of this fixture's own generator,
// palette and size, and the saver window's seam: no_msg() answered by a
// countdown (a message "arrives" when it runs out); all reset after every
// test. The engine reads nothing of colour/screen.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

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
        engine = EngineContext{};
        polls_before_message = -1;
        polls_made = 0;
    }
    void TearDown() override {
        PixelsAhead::reap_retired(true);
        saver_host = SaverHost{};
        engine = EngineContext{};
        palette.reset();
        DisplayFixture::TearDown();
    }

    // Starts the display and makes the palette of the context.
    void start(w16::DisplayKind kind, int width = 64, int height = 48, int32_t seed = 12345) {
        DisplayFixture::start(kind, width, height, seed, "", false);
        screen = Screen{};  // left empty: the engine reads its context alone
        new_palette();
        engine.width = static_cast<int16_t>(width);
        engine.height = static_cast<int16_t>(height);
    }
    // A new palette from the generator as it stands, in the context.
    void new_palette() {
        palette = std::make_unique<Palette>(*rand, true);
        engine.palette = palette.get();
    }
    void realise_palette() const { DisplayFixture::realise_palette(*palette); }

    // The surface every step draws on: the whole screen.
    struct ScreenSurface : DrawSurface {
        ScreenSurface() : DrawSurface(w16::GetDC(0)) {}
    };

    // The context the savers read: this fixture's generator, palette and
    // size, and the host facts a test chose.
    EngineContext& context() {
        engine.rand = rand.get();
        return engine;
    }

    // A new picture from the application's generator, as the saver window
    // makes it: prior_rand first, then the saver.
    std::unique_ptr<Mandel> next_saver() {
        rand->next();
        return std::make_unique<Mandel>(context());
    }

    // Steps until the picture is complete (held) or abandoned; the message
    // that "arrives" when the last row is done ends the step at once, the
    // hold phase just begun.
    void draw_whole(Mandel& m) {
        engine.picture_hook = [](Saver&, PictureEvent) { polls_before_message = 0; };
        ScreenSurface surface;
        for (int steps = 0; !m.finished && !m.holding() && steps < 1000; ++steps) m.step(surface);
        engine.picture_hook = nullptr;
        polls_before_message = -1;
        ASSERT_TRUE(m.finished || m.holding());
    }

    std::unique_ptr<Palette> palette;
    EngineContext engine;
};
