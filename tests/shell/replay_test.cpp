// The cuts of a link and of the renderer's --cuts, and the pictures begun
// with cycling off (--no-cycling): the texts taken and refused, and their
// form written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/replay.h"

namespace {

TEST(Cuts, TextsTakenAndRefused) {
    struct Case {
        const char* text;
        bool taken;
        // Compared only for a taken text; refused rows leave it empty.
        std::vector<PictureCut> cuts;
    };
    // Picture numbers start at 1 and must strictly rise, so "0.5", "3.5,2.1" and the repeat in
    // "3.5,3.1" are refused. "1.0" expects {1, 0} and "2.s0" expects {2, 0, 0}: for both to be
    // written back unchanged, a third value left at its default must stay distinct from 0.
    const Case cases[] = {
        {"", true, {}},
        {"3.1200", true, {{3, 1200}}},
        {"1.0,5.40000,9.7", true, {{1, 0}, {5, 40000}, {9, 7}}},
        {"2.s7,4.10", true, {{2, 0, 7}, {4, 10}}},
        {"2.s0", true, {{2, 0, 0}}},
        {"2.s", false, {}},
        {"2.s-1", false, {}},
        {"3", false, {}},
        {"3.", false, {}},
        {".5", false, {}},
        {"0.5", false, {}},
        {"3.-1", false, {}},
        {"3.5,2.1", false, {}},
        {"3.5,3.1", false, {}},
        {"3.5,", false, {}},
        {",3.5", false, {}},
        {"3.5;4.1", false, {}},
        {"3.5 ", false, {}},
        {"99999999999.1", false, {}},
    };
    for (const Case& c : cases) {
        // The old entry shows both outcomes: a taken text must replace it, so "" leaves an empty
        // list, and a refused one must not touch it.
        std::vector<PictureCut> cuts{{7, 7}};
        EXPECT_EQ(parse_cuts(c.text, &cuts), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(cuts, c.cuts) << c.text;
            // A taken row must already be in the exact form cuts_text writes, or this comparison
            // fails.
            EXPECT_EQ(cuts_text(cuts), c.text);
        } else {
            EXPECT_EQ(cuts, (std::vector<PictureCut>{{7, 7}})) << c.text << ": left alone";
        }
    }
}

TEST(NoCycling, TextsTakenAndRefused) {
    struct Case {
        const char* text;
        bool taken;
        std::vector<int32_t> pictures;
    };
    // The lowest number taken is 2, and the list must strictly rise, so "5,5" fails like "5,3";
    // 99999999999 does not fit an int32_t.
    const Case cases[] = {
        {"", true, {}},
        {"2", true, {2}},
        {"2,5,9", true, {2, 5, 9}},
        {"1", false, {}},
        {"0", false, {}},
        {"-3", false, {}},
        {"5,3", false, {}},
        {"5,5", false, {}},
        {"2,", false, {}},
        {",2", false, {}},
        {"2 ", false, {}},
        {"2.5", false, {}},
        {"99999999999", false, {}},
    };
    for (const Case& c : cases) {
        // 7 must be gone after a taken text, even "", and still there after a refused one.
        std::vector<int32_t> pictures{7};
        EXPECT_EQ(parse_no_cycling(c.text, &pictures), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(pictures, c.pictures) << c.text;
            EXPECT_EQ(no_cycling_text(pictures), c.text);
        } else {
            EXPECT_EQ(pictures, std::vector<int32_t>{7}) << c.text << ": left alone";
        }
    }
}

}  // namespace
