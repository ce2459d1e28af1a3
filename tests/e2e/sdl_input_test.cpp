// Host keys as the program sees them, and the beep's tone.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/beep.h"
#include "platform/sdl/keymap.h"
#include "tests/support/scratch.h"

namespace w16::sdl {
namespace {

TEST(VirtualKey, ByLayoutForLettersByPlaceForPunctuation) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        WPARAM vk;
    };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_Q, 'A'},  // AZERTY: the key at Q's place types "a"
        {SDLK_z, SDL_SCANCODE_Y, 'Z'},  // QWERTZ
        {SDLK_7, SDL_SCANCODE_7, '7'},
        {SDLK_F5, SDL_SCANCODE_F5, VK_F5},
        {SDLK_F10, SDL_SCANCODE_F10, VK_F10},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
        {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
        {0xE9 /* é */, SDL_SCANCODE_2, '2'},  // a layout's own character: by place
        {SDLK_WWW, SDL_SCANCODE_WWW, 0},      // no code: the program never sees it
    };
    for (const Case& c : cases) EXPECT_EQ(virtual_key(c.sym, c.scancode), c.vk) << c.sym;
}

TEST(TypedCharacter, Latin1OrNothing) {
    EXPECT_EQ(typed_character("a"), 'a');
    EXPECT_EQ(typed_character("+"), '+');
    EXPECT_EQ(typed_character("\xC3\xA9"), static_cast<char>(0xE9));  // é
    EXPECT_EQ(typed_character("\xE2\x82\xAC"), 0);                    // € is not Latin-1
    EXPECT_EQ(typed_character(""), 0);
}

TEST(MarkUntyped, OnlyCharacterKeysWithoutCtrlOrAltAreDead) {
    struct Case {
        WPARAM vk;
        bool control, alt;
        bool dead;
    };
    const Case cases[] = {
        {'E', false, false, true},       {VK_OEM_PLUS, false, false, true},
        {'C', true, false, false},  // Ctrl+C types no text, and is no dead key
        {'F', false, true, false},       {VK_LEFT, false, false, false},
        {VK_SHIFT, false, false, false},
    };
    for (const Case& c : cases) {
        KeyInput key;
        key.vk = c.vk;
        key.control = c.control;
        key.alt = c.alt;
        mark_untyped(&key, SDLK_CARET);
        EXPECT_EQ(key.dead, c.dead) << c.vk;
        if (c.dead) {
            EXPECT_EQ(key.character, '^');
        }
    }
}

TEST(BeepSamples, ShortToneThatStartsAndEndsInSilence) {
    const std::vector<int16_t> tone = beep_samples(22050, 880, 120);
    ASSERT_EQ(tone.size(), 22050u * 120 / 1000);
    EXPECT_EQ(tone.front(), 0);
    EXPECT_EQ(tone.back(), 0);
    int peak = 0;
    for (int16_t s : tone) peak = std::max(peak, std::abs(int{s}));
    EXPECT_GT(peak, 4000);
    EXPECT_LT(peak, 32767);
}

// The lengths of the runs of sound in `samples`: runs are apart where at
// least `quiet` samples in a row are 0 (a tone's own zeros are fewer).
std::vector<size_t> sounding_runs(const std::vector<int16_t>& samples, size_t quiet) {
    std::vector<size_t> runs;
    size_t i = 0;
    while (i < samples.size()) {
        while (i < samples.size() && samples[i] == 0) ++i;
        if (i == samples.size()) break;
        const size_t start = i;
        size_t last = i;
        for (; i < samples.size() && i - last < quiet; ++i)
            if (samples[i] != 0) last = i;
        runs.push_back(last - start + 1);
        i = last + 1;
    }
    return runs;
}

TEST(Beeper, TwoBeepsInARowAreHeardAsTwo) {
    // SDL's "disk" sound driver writes what it plays into a file.
    test_support::ScratchFolder scratch{"zl-beep"};
    const std::string file = scratch.path() + "/sound.raw";
    test_support::ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    test_support::ScopedEnv out{"SDL_DISKAUDIOFILE", file};
    test_support::ScopedEnv delay{"SDL_DISKAUDIODELAY", "0"};
    {
        Beeper beeper;
        beeper.beep();
        beeper.beep();
        // Taken from the queue to the end: the device's thread writes what
        // it took before closing lets it end.
        while (beeper.waiting_bytes() > 0) SDL_Delay(5);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    // A tone of 120 ms at the device's rate (22,050 a second asked): two
    // whole tones, apart by a silence of more than 50 ms (1,102 samples).
    const std::vector<size_t> runs = sounding_runs(played, 1102);
    ASSERT_EQ(runs.size(), 2u);
    for (size_t length : runs) EXPECT_GE(length, 22050u * 110 / 1000);
}

}  // namespace
}  // namespace w16::sdl
