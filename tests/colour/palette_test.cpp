// The palette's display decisions, the draws its construction takes from the
// application's generator, the index wrap of colour, the ramps of generate,
// and rotation.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "colour/palette.h"
#include "colour/screen.h"
#include "foundation/random.h"
#include "tests/colour/display_fixture.h"

using namespace w16;

namespace {

bool same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue &&
           a.peFlags == b.peFlags;
}

// The draws a generator has made since `fresh`, found by replaying.
int draws_between(Random fresh, Random& now) {
    Random probe = now;
    const int32_t next = probe.next();
    for (int n = 0; n < 100000; ++n)
        if (fresh.next() == next) return n;
    return -1;
}

struct DisplayCase {
    DisplayKind kind;
    const char* command_line;
    int16_t size;
    bool in_use;
    bool palette_device;
    bool true_colour;
};

class PaletteDisplayTest : public DisplayFixture,
                           public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(PaletteDisplayTest, DecidesFromTheDisplayAndDrawsInTheStatedOrder) {
    const DisplayCase& d = GetParam();
    start(d.kind, 64, 48, 777, d.command_line);
    const Palette& palette = *screen.palette;
    EXPECT_EQ(palette.size, d.size);
    EXPECT_EQ(palette.in_use, d.in_use);
    EXPECT_EQ(palette.palette_device, d.palette_device);
    EXPECT_EQ(screen.palette->bits_per_pixel > 8, d.true_colour);
    EXPECT_EQ(palette.handle != 0, d.in_use);

    // The 0.995 draw only on a 256-colour display that is not true colour;
    // three skews; then the ramps' seed, or the system-colour choice and, in
    // its 25 % case, one draw per entry from 4 on.
    Random ref(777);
    int expected = d.kind == DisplayKind::vga256 ? 1 : 0;
    for (int i = 0; i < expected + 3; ++i) ref.next();
    expected += 3 + 1;
    if (!d.in_use && fraction(ref.next()) < 0.25) expected += d.size - 4;
    EXPECT_EQ(draws_between(Random(777), *rand), expected);

    for (int16_t s : {palette.red_skew, palette.green_skew, palette.blue_skew})
        EXPECT_TRUE(s == -2 || s == -1 || s == 1) << s;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PaletteDisplayTest,
    ::testing::Values(DisplayCase{DisplayKind::vga256, "", 236, true, true, false},
                      DisplayCase{DisplayKind::vga256, "/s -p", 256, false, false, false},
                      // NUMCOLORS -1 becomes 256; the reserved entries stay.
                      DisplayCase{DisplayKind::truecolour, "", 256, true, false, true},
                      DisplayCase{DisplayKind::vga16, "", 16, false, false, false}),
    [](const auto& info) {
        const DisplayCase& c = info.param;
        std::string name = c.kind == DisplayKind::vga256       ? "vga256"
                           : c.kind == DisplayKind::truecolour ? "truecolour"
                                                               : "vga16";
        for (const char* p = c.command_line; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += std::string("_") + *p;
        return name;
    });

class PaletteTest : public DisplayFixture {};

TEST_F(PaletteTest, ColourWrapsAnyIndexIntoThePalette) {
    for (DisplayKind kind : {DisplayKind::vga256, DisplayKind::vga16}) {
        start(kind);
        const Palette& palette = *screen.palette;
        const int16_t size = palette.size;
        EXPECT_EQ(palette.colour(-1), palette.colour(static_cast<int16_t>(size - 1)));
        EXPECT_EQ(palette.colour(size), palette.colour(0));
        EXPECT_EQ(palette.colour(-32768),
                  palette.colour(static_cast<int16_t>(((-32768 % size) + size) % size)));
        EXPECT_EQ(palette.colour(32767), palette.colour(static_cast<int16_t>(32767 % size)));
        TearDown();
    }
}

TEST_F(PaletteTest, ColourFormFollowsInUse) {
    start(DisplayKind::vga256);
    EXPECT_EQ(screen.palette->colour(7), PALETTEINDEX(7));
    TearDown();

    start(DisplayKind::vga16);
    const PALETTEENTRY& e = screen.palette->entry(3);
    EXPECT_EQ(screen.palette->colour(3), RGB(e.peRed, e.peGreen, e.peBlue));
}

// The first ramp and the closing colour of the palette path, against the
// draws made again here from a copy of the application's generator.
TEST_F(PaletteTest, FirstRampAndClosingColourFollowTheDraws) {
    bool saw_white_ramp = false, saw_own_start = false;
    for (int32_t seed = 1; seed <= 16; ++seed) {
        start(DisplayKind::vga256, 64, 48, seed);
        const Palette& palette = *screen.palette;
        const int16_t size = palette.size;
        if (!palette.in_use) {  // the rare start-up draw against a palette
            TearDown();
            continue;
        }

        Random app(seed);
        app.next();  // the constructor's 0.995 draw
        int16_t skews[3];
        for (int16_t& s : skews) {
            s = static_cast<int16_t>(scaled_draw(app.next(), 4) - 2);
            if (s == 0) s = 1;
        }
        EXPECT_EQ(palette.red_skew, skews[0]);
        EXPECT_EQ(palette.green_skew, skews[1]);
        EXPECT_EQ(palette.blue_skew, skews[2]);

        Random g(app.next());
        auto u = [&] { return fraction(g.next()); };
        auto colour = [&] {
            return PALETTEENTRY{static_cast<BYTE>(g.range(256, skews[0])),
                                static_cast<BYTE>(g.range(256, skews[1])),
                                static_cast<BYTE>(g.range(256, skews[2])), PC_RESERVED};
        };
        const bool continuous = u() < 0.05;
        int16_t min_len, max_len;
        do {
            min_len = static_cast<int16_t>(g.range(size / 4, 4) + 2);
            max_len = static_cast<int16_t>(g.range(size / 4, 2) + 2);
        } while (max_len < min_len);
        const PALETTEENTRY closing = u() < 0.75 ? PALETTEENTRY{0, 0, 0, PC_RESERVED} : colour();
        int16_t len =
            static_cast<int16_t>(std::max<int>(scaled_draw(g.next(), max_len) + 1, min_len));

        // The last entry is the closing colour (its blue perhaps limited).
        const PALETTEENTRY& last = palette.entry(static_cast<int16_t>(size - 1));
        EXPECT_EQ(last.peRed, closing.peRed);
        EXPECT_EQ(last.peGreen, closing.peGreen);
        if (closing.peRed > 128 && closing.peBlue > 128)
            EXPECT_TRUE(last.peBlue == closing.peBlue ||
                        last.peBlue == std::min(closing.peBlue, BYTE(2 * closing.peGreen)));
        else
            EXPECT_EQ(last.peBlue, closing.peBlue);

        const bool black = closing.peRed + closing.peGreen + closing.peBlue == 0;
        if (black && scaled_draw(g.next(), 2) != 0) {
            // Black to white: a grey ramp over the first len entries.
            saw_white_ramp = true;
            for (int16_t w = 0; w < len - 1; ++w) {
                const BYTE grey = static_cast<BYTE>(255 * w / (len - 1));
                EXPECT_TRUE(same(palette.entry(w), PALETTEENTRY{grey, grey, grey, PC_RESERVED}))
                    << "seed " << seed << " entry " << w;
            }
        } else {
            colour();  // the ramp's end colour
            const PALETTEENTRY first = continuous ? closing : colour();
            saw_own_start = saw_own_start || !continuous;
            EXPECT_EQ(palette.entry(0).peRed, first.peRed) << "seed " << seed;
            EXPECT_EQ(palette.entry(0).peGreen, first.peGreen) << "seed " << seed;
        }
        for (int16_t i = 0; i < size; ++i) EXPECT_EQ(palette.entry(i).peFlags, PC_RESERVED);
        TearDown();
    }
    EXPECT_TRUE(saw_white_ramp);
    EXPECT_TRUE(saw_own_start);
}

// The palette path of generate laid out step by step, with the same
// generators: every ramp, not only the first. Each ramp begins on the last
// entry of the one before (and overwrites it); it starts from where that
// ramp ended unless the palette is not continuous, when it draws a start
// colour of its own after its end colour; the blue limit's draw is made for
// an entry only when its red and blue both exceed 128.
std::vector<PALETTEENTRY> ramps_by_hand(Random& app, int16_t size, bool palette_device,
                                        bool* continuous_out) {
    int16_t skews[3];
    for (int16_t& s : skews) {
        s = static_cast<int16_t>(scaled_draw(app.next(), 4) - 2);
        if (s == 0) s = 1;
    }
    Random g(app.next());
    auto u = [&] { return fraction(g.next()); };
    struct Rgb {
        int r, g, b;
    };
    auto colour = [&] {
        const int r = g.range(256, skews[0]);
        const int gr = g.range(256, skews[1]);
        return Rgb{r, gr, g.range(256, skews[2])};
    };
    const bool continuous = u() < (palette_device ? 0.05 : 0.5);
    *continuous_out = continuous;
    int min_len, max_len;
    do {
        min_len = g.range(static_cast<uint16_t>(size / 4), 4) + 2;
        max_len = g.range(static_cast<uint16_t>(size / 4), 2) + 2;
    } while (max_len < min_len);
    const Rgb closing = u() < 0.75 ? Rgb{0, 0, 0} : colour();
    Rgb end = closing;
    std::vector<PALETTEENTRY> entries(static_cast<size_t>(size));
    int j = 0, ramps = 0;
    while (j < size) {
        if (j > 0) --j;
        int len = scaled_draw(g.next(), static_cast<uint32_t>(max_len)) + 1;
        len = std::min(std::max(len, min_len), size - j);
        if (size - (j + len) < min_len && ramps > 2) len = size - j;
        Rgb start = end;
        ++ramps;
        if (j + len == size) {
            end = closing;
        } else if (j == 0 && start.r + start.g + start.b == 0 && scaled_draw(g.next(), 2) != 0) {
            end = Rgb{255, 255, 255};
        } else {
            end = colour();
            if (!continuous) start = colour();
        }
        const int n = std::max(len - 1, 1);
        for (int w = 0; w < len; ++w) {
            const int r = (end.r - start.r) * w / n + start.r;
            const int gr = (end.g - start.g) * w / n + start.g;
            int b = (end.b - start.b) * w / n + start.b;
            if (b > 128 && r > 128 && u() < 0.9) b = std::min(b, 2 * gr);
            entries[static_cast<size_t>(j)] = PALETTEENTRY{
                static_cast<BYTE>(r), static_cast<BYTE>(gr), static_cast<BYTE>(b), PC_RESERVED};
            ++j;
        }
    }
    return entries;
}

TEST_F(PaletteTest, EveryRampFollowsTheDraws) {
    // vga256 (continuous for 1 in 20) and truecolour (for 1 in 2), the
    // latter without the constructor's 0.995 draw.
    bool saw[2] = {false, false};
    for (const DisplayKind kind : {DisplayKind::vga256, DisplayKind::truecolour}) {
        for (int32_t seed = 1; seed <= 24; ++seed) {
            start(kind, 64, 48, seed);
            const Palette& palette = *screen.palette;
            if (!palette.in_use) {  // the rare start-up draw against a palette
                TearDown();
                continue;
            }
            Random app(seed);
            if (kind == DisplayKind::vga256) app.next();
            bool continuous = false;
            const std::vector<PALETTEENTRY> expected =
                ramps_by_hand(app, palette.size, palette.palette_device, &continuous);
            saw[continuous] = true;
            for (int16_t i = 0; i < palette.size; ++i) {
                ASSERT_TRUE(same(palette.entry(i), expected[static_cast<size_t>(i)]))
                    << "seed " << seed << " entry " << i << ": " << int{palette.entry(i).peRed}
                    << "," << int{palette.entry(i).peGreen} << "," << int{palette.entry(i).peBlue}
                    << " instead of " << int{expected[static_cast<size_t>(i)].peRed} << ","
                    << int{expected[static_cast<size_t>(i)].peGreen} << ","
                    << int{expected[static_cast<size_t>(i)].peBlue};
            }
            TearDown();
        }
    }
    EXPECT_TRUE(saw[0]);
    EXPECT_TRUE(saw[1]);
}

TEST_F(PaletteTest, GenerateLeavesTheHardwareUntilAnimate) {
    start(DisplayKind::vga256);
    Palette& palette = *screen.palette;
    realise_palette();
    palette.animate();
    const PALETTEENTRY before = hardware_entry(10);
    palette.generate();
    EXPECT_TRUE(same(hardware_entry(10), before));
    palette.animate();
    for (int16_t i = 0; i < palette.size; ++i) {
        const PALETTEENTRY hw = hardware_entry(10 + i);
        EXPECT_EQ(hw.peRed, palette.entry(i).peRed);
        EXPECT_EQ(hw.peGreen, palette.entry(i).peGreen);
        EXPECT_EQ(hw.peBlue, palette.entry(i).peBlue);
    }
    // The static colours are never touched.
    EXPECT_EQ(hardware_entry(255).peRed, 255);
    EXPECT_EQ(hardware_entry(0).peRed, 0);
}

TEST_F(PaletteTest, WithoutAPaletteAnimateAndRotateChangeNothing) {
    start(DisplayKind::vga256, 64, 48, 12345, "-p");
    Palette& palette = *screen.palette;
    const PALETTEENTRY first = palette.entry(0);
    palette.animate();
    palette.rotate(1, IndexRange(0, 255));
    EXPECT_TRUE(same(palette.entry(0), first));
    EXPECT_EQ(hardware_entry(10).peRed, 0);
    EXPECT_EQ(hardware_entry(10).peGreen, 0);
    EXPECT_EQ(hardware_entry(10).peBlue, 0);
}

TEST_F(PaletteTest, RotationThereAndBack) {
    start(DisplayKind::vga256);
    Palette& palette = *screen.palette;
    realise_palette();
    const LOGPALETTE original = palette.record();
    auto entry_was = [&](int i) { return original.palPalEntry[i]; };

    for (IndexRange range : {IndexRange(0, 235), IndexRange(5, 9), IndexRange(3, 3)}) {
        palette.rotate(1, range);
        // Direction 1: entries move down, the first goes to the end.
        EXPECT_TRUE(same(palette.entry(range.last), entry_was(range.first)));
        if (range.first < range.last) {
            EXPECT_TRUE(same(palette.entry(range.first), entry_was(range.first + 1)));
        }
        // All size entries go to the hardware.
        EXPECT_EQ(hardware_entry(10 + range.last).peRed, entry_was(range.first).peRed);
        palette.rotate(2, range);
        for (int16_t i = 0; i < palette.size; ++i)
            EXPECT_TRUE(same(palette.entry(i), entry_was(i))) << i;
    }
    // Outside the range nothing moves.
    palette.rotate(2, IndexRange(5, 9));
    EXPECT_TRUE(same(palette.entry(5), entry_was(9)));
    EXPECT_TRUE(same(palette.entry(4), entry_was(4)));
    EXPECT_TRUE(same(palette.entry(10), entry_was(10)));
}

TEST(IndexRangeTest, Prints) {
    std::ostringstream out;
    out << IndexRange(0, 235) << " " << IndexRange();
    EXPECT_EQ(out.str(), "[0..235] [0..-1]");
}

}  // namespace
