// A fresh headless display of a chosen kind, a virtual clock standing at 0,
// an application generator with a fixed seed (rand) and the one Palette
// drawn from it, as the saver window would have them; torn down after every
// test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "colour/palette.h"
#include "colour/screen.h"
#include "foundation/random.h"
#include "platform/display.h"
#include "platform/kernel/clock.h"
#include "platform/win16.h"

class DisplayFixture : public ::testing::Test {
  protected:
    // Starts the display and, unless told otherwise, makes the palette.
    void start(w16::DisplayKind kind, int width = 64, int height = 48, int32_t seed = 12345,
               const char* command_line = "", bool make_palette = true) {
        w16::start_display(w16::DisplayConfig{kind, width, height});
        w16::use_virtual_clock(0);
        rand = std::make_unique<Random>(seed);
        screen.width = static_cast<int16_t>(width);
        screen.height = static_cast<int16_t>(height);
        if (make_palette)
            screen.palette = new Palette(*rand, std::strstr(command_line, "-p") == nullptr);
    }

    void TearDown() override {
        delete screen.palette;
        screen.palette = nullptr;
        w16::use_real_clock();
        w16::stop_display();
    }

    // Selects and realises the palette (screen.palette unless told) on a
    // screen surface, as every drawing step does; the hardware follows the
    // palette only then.
    static void realise_palette() { realise_palette(*screen.palette); }
    static void realise_palette(const Palette& palette) {
        w16::HDC hdc = w16::GetDC(0);
        w16::UnrealizeObject(palette.handle);
        w16::SelectPalette(hdc, palette.handle, w16::FALSE);
        w16::RealizePalette(hdc);
        w16::ReleaseDC(0, hdc);
    }

    // The screen's pixels as the frame holds them (slot numbers on vga256).
    static std::vector<uint8_t> screen_slots() {
        const w16::FrameView frame = w16::current_frame();
        return std::vector<uint8_t>(frame.slots, frame.slots + frame.width * frame.height);
    }
    static uint8_t slot_at(int x, int y) {
        const w16::FrameView frame = w16::current_frame();
        return frame.slots[y * frame.width + x];
    }
    static w16::PALETTEENTRY hardware_entry(int slot) { return w16::current_frame().palette[slot]; }

    std::unique_ptr<Random> rand;
};
