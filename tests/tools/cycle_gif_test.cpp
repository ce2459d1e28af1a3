// The cycling recording's frames and delays, and the GIF it becomes.
#include "tools/cycle_gif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/tools/gif_reader.h"

using w16::PALETTEENTRY;

namespace {

// A palette told apart by its first entry's red.
std::vector<PALETTEENTRY> palette_no(int n) {
    // Four entries suffice here, because the recording cases compare just the first entry's red.
    // The green of 200 is the same for each n, so two palettes with different numbers differ in a
    // single byte.
    std::vector<PALETTEENTRY> p(4, PALETTEENTRY{0, 0, 0, 0});
    // The cast keeps the low eight bits, so n has to stay within 0 to 255 to be read back
    // unchanged.
    p[0].peRed = static_cast<uint8_t>(n);
    p[1].peGreen = 200;
    return p;
}

// One call of palette_changed: the time in milliseconds from the start of the recording, and the
// number handed to palette_no.
struct Change {
    int32_t ms;
    int palette;
};

// palettes and delays run in parallel, one entry per expected frame. Delays are in hundredths of a
// second and have to add up to seconds * 100.
struct RecordingCase {
    const char* what;
    int seconds;
    std::vector<Change> changes;
    std::vector<int> palettes;  // each frame's palette number (0: the first)
    std::vector<int> delays;
};

TEST(CycleRecording, OneFramePerPaletteChangeAtMostFiftyASecond) {
    // Times are cut down to whole hundredths: changes at 54, 109 and 164 ms fall at 5, 10 and 16,
    // which gives delays of 5, 5 and 6 and leaves 84 of the 100. In "too fast" 105 and 119 ms
    // become 10 and 11, less than 2 after the frame at 10, so palettes 2 and 3 replace it in turn,
    // while 120 ms becomes 12 and starts a new frame. In "near the end" 981 ms becomes 98 and
    // still fits, but 990 ms becomes 99 and does not.
    const RecordingCase cases[] = {
        {"still", 5, {}, {0}, {500}},
        {"no time", 0, {{0, 1}}, {0}, {0}},
        {"one change a tick", 1, {{54, 1}, {109, 2}, {164, 3}}, {0, 1, 2, 3}, {5, 5, 6, 84}},
        // Less than 2/100 s apart: the later palette takes the frame's place.
        {"too fast", 1, {{100, 1}, {105, 2}, {119, 3}, {120, 4}}, {0, 3, 4}, {10, 2, 88}},
        {"at once", 2, {{0, 1}, {300, 2}}, {1, 2}, {30, 170}},
        // Changes in the last 2/100 s, at or after the end, are left out.
        {"near the end",
         1,
         {{500, 1}, {981, 2}, {990, 3}, {1000, 4}, {1500, 5}},
         {0, 1, 2},
         {50, 48, 2}},
    };
    for (const RecordingCase& c : cases) {
        CycleRecording recording(palette_no(0), c.seconds);
        for (const Change& change : c.changes)
            recording.palette_changed(change.ms, palette_no(change.palette));
        // The sizes have to agree before the loop below indexes both lists, so a mismatch ends the
        // test here.
        ASSERT_EQ(recording.frames().size(), c.palettes.size()) << c.what;
        int total = 0;
        for (size_t i = 0; i < c.palettes.size(); ++i) {
            EXPECT_EQ(recording.frames()[i].palette[0].peRed, c.palettes[i]) << c.what << " " << i;
            EXPECT_EQ(recording.delay_cs(i), c.delays[i]) << c.what << " " << i;
            // The last frame is exempt from the minimum of 2/100 s, because it lasts for whatever
            // time is left: 0 in the "no time" case.
            if (i + 1 < c.palettes.size()) {
                EXPECT_GE(recording.delay_cs(i), 2) << c.what;
            }
            total += recording.delay_cs(i);
        }
        EXPECT_EQ(total, c.seconds * 100) << c.what;
    }
}

TEST(CycleGif, EveryFrameIsThePictureWithItsOwnColours) {
    test_support::ScratchFolder scratch("zl-gif-test");
    const std::string path = scratch.path() + "/cycle.gif";
    Capture picture;
    picture.kind = w16::DisplayKind::vga16;
    picture.width = 5;
    picture.height = 3;
    // Fifteen pixels for 5 x 3. Slot 15 is among them, so the highest index of a 16-colour table
    // has to survive the round trip.
    picture.slots = {0, 1, 2, 3, 15, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<PALETTEENTRY> first(16), second(16);
    for (int i = 0; i < 16; ++i) {
        // Red reaches 240 at most, so it fits a byte, and it differs from entry to entry.
        first[i] = PALETTEENTRY{static_cast<uint8_t>(i * 16), 7, static_cast<uint8_t>(255 - i), 0};
        // The second palette is the first moved down one slot, with entry 15 taking the first's
        // entry 0. Both hold the same set of colours, so only their order tells the two frames
        // apart.
        second[i] = first[(i + 1) % 16];
    }
    picture.palette = first;
    CycleRecording recording(first, 3);
    // A change at 1000 ms of a 3 s recording splits it into delays of 100 and 200.
    recording.palette_changed(1000, second);
    std::string error;
    ASSERT_TRUE(write_cycle_gif(path, picture, recording, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const gif_test::Animation gif = gif_test::read_gif(path);
    ASSERT_TRUE(gif.read);
    EXPECT_EQ(gif.width, 5);
    EXPECT_EQ(gif.height, 3);
    EXPECT_FALSE(gif.global_colours);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].delay_cs, 100);
    EXPECT_EQ(gif.frames[1].delay_cs, 200);
    for (size_t f = 0; f < 2; ++f) {
        // The slots are the same in both frames; cycling shows in the colour tables alone.
        EXPECT_EQ(gif.frames[f].pixels, picture.slots) << f;
        const std::vector<PALETTEENTRY>& p = f == 0 ? first : second;
        ASSERT_EQ(gif.frames[f].colours.size(), 16u * 3) << f;
        for (size_t i = 0; i < 16; ++i) {
            // The table is held as chars, which may be signed: without the cast a red of 240 could
            // compare as -16.
            EXPECT_EQ(static_cast<uint8_t>(gif.frames[f].colours[3 * i]), p[i].peRed);
            EXPECT_EQ(static_cast<uint8_t>(gif.frames[f].colours[3 * i + 1]), p[i].peGreen);
            EXPECT_EQ(static_cast<uint8_t>(gif.frames[f].colours[3 * i + 2]), p[i].peBlue);
        }
    }
}

TEST(CycleGif, TruecolourPicturesAreNumberedAndTooManyColoursRefused) {
    test_support::ScratchFolder scratch("zl-gif-test");
    Capture picture;
    picture.kind = w16::DisplayKind::truecolour;
    picture.width = 4;
    picture.height = 1;
    // Red, green, red, blue, with red in the lowest byte: three colours for four pixels.
    picture.rgb = {0x000000FF, 0x0000FF00, 0x000000FF, 0x00FF0000};
    std::string error;
    ASSERT_TRUE(write_cycle_gif(scratch.path() + "/tc.gif", picture, CycleRecording({}, 2), &error))
        << error;
    const gif_test::Animation gif = gif_test::read_gif(scratch.path() + "/tc.gif");
    ASSERT_EQ(gif.frames.size(), 1u);
    // With no palette change there is a single frame, so nothing to repeat.
    EXPECT_FALSE(gif.loops);
    const std::vector<uint8_t>& px = gif.frames[0].pixels;
    ASSERT_EQ(px.size(), 4u);
    // The test does not fix which number a colour gets, only that equal pixels share one and
    // different pixels do not. The colours are then looked up through the pixel's own number.
    EXPECT_EQ(px[0], px[2]);
    EXPECT_NE(px[0], px[1]);
    // The explicit length of 3 keeps the zero bytes, at which a plain C string would end.
    EXPECT_EQ(gif.frames[0].colours.substr(3 * px[0], 3), std::string("\xff\0\0", 3));
    EXPECT_EQ(gif.frames[0].colours.substr(3 * px[3], 3), std::string("\0\0\xff", 3));

    picture.width = 300;
    picture.rgb.resize(300);
    // The values 0 to 299 are all different, more than the 256 entries a GIF colour table can
    // hold.
    for (uint32_t i = 0; i < 300; ++i) picture.rgb[i] = i;
    EXPECT_FALSE(
        write_cycle_gif(scratch.path() + "/many.gif", picture, CycleRecording({}, 2), &error));
    // A refused picture must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/many.gif"));
}

}  // namespace
