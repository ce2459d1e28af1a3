// Whole pictures of the renderer: the same files whatever code paths the C
// library picks, and a regression table of seeds whose pictures show the
// formula kinds 5 to 9, appended program op codes, colour cycling over
// unset pixels, the three display kinds and the system-colour palette.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/tools/renderer.h"

namespace fs = std::filesystem;
using test_support::file_bytes;
using test_support::lines_of;
using test_support::render;

namespace {

// FNV-1a, 64 bits.
uint64_t digest(const std::string& bytes, uint64_t h = 0xcbf29ce484222325ULL) {
    // Each byte is mixed in by exclusive or and then spread by the multiplication, which wraps
    // modulo 2^64. The loop variable is unsigned, because a negative char would be sign-extended
    // and flip the upper bits of h too. Passing an earlier result as h carries the hash on over
    // more bytes.
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// A row of the regression table: the renderer's arguments and what the run has to produce. The
// name becomes the end of the test's name, so it has to be unique and made of letters and digits.
struct RecordedRun {
    const char* name;
    const char* arguments;              // seed, pictures, display
    std::vector<std::string> pictures;  // per picture: printout, then the digest
};

// Each picture's printout, then a digest of the RGB the screen shows and (on
// palette displays) of the slot numbers, from the --raw files.
std::vector<std::string> pictures_of(const std::string& arguments, const fs::path& folder) {
    // The size is fixed here and not in the table, so changing it would change the recorded
    // digests. --raw gives the files that are hashed below.
    const auto run = render(arguments + " --size 64x48 --raw --out " + folder.string());
    // An ASSERT cannot be used in a function that returns a value. After a failed run the function
    // goes on with whatever lines were printed, and the caller's comparison shows what is absent.
    EXPECT_EQ(run.status, 0) << arguments;
    std::vector<std::string> pictures;
    int n = 0;
    for (const std::string& line : lines_of(run.out)) {
        // Lines and files are matched by position: the third line of the output belongs to
        // picture-003. An extra line printed between the pictures would shift each later pair.
        ++n;
        char stem[32];
        std::snprintf(stem, sizeof stem, "picture-%03d", n);
        std::string entry = line;
        // A line without a picture file is kept without a digest, so it cannot equal a recorded
        // entry, which has one, and the test fails with the printout visible.
        if (fs::exists(folder / (std::string(stem) + ".ppm"))) {
            uint64_t h = digest(file_bytes(folder / (std::string(stem) + ".ppm")));
            const fs::path slots = folder / (std::string(stem) + ".pgm");
            // The slot numbers carry on from the digest of the RGB bytes, so one number covers
            // both files. Two pictures with the same colours on screen but different slots
            // therefore get different digests. Truecolour pictures have no slot file and keep the
            // first digest.
            if (fs::exists(slots)) h = digest(file_bytes(slots), h);
            char hex[24];
            // Padded to 16 digits so that leading zeros are kept, as in the table. The text takes
            // 18 characters and a terminating zero, within the 24 of the buffer. PRIx64 fits
            // uint64_t whichever integer type the platform uses for it.
            std::snprintf(hex, sizeof hex, " #%016" PRIx64, h);
            entry += hex;
        }
        pictures.push_back(entry);
    }
    return pictures;
}

// An environment setting read by glibc when a program starts; a minus sign switches a processor
// feature off. Features appear both with and without _Usable because glibc releases differ in the
// names they know.
const std::string tunables =
    "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA,-FMA4,-AVX512F";

// The C library picks FMA and AVX2 code paths for its maths functions where
// the processor has them; the engine's functions are its own, so pictures
// must not change when the library is told not to.
TEST(Pictures, SameFilesWithoutTheLibrarysFmaPaths) {
    // Renders each seed twice with the same arguments, once as usual and once with the tunables
    // set, and compares the printouts and then the files byte for byte.
    test_support::ScratchFolder scratch{"zephlume-pictures"};
    for (const char* seed : {"9", "201", "549"}) {
        // Each run has a folder of its own, since both write files of the same names and the
        // second would otherwise overwrite the first.
        const fs::path plain = fs::path(scratch.path()) / (std::string("plain-") + seed);
        const fs::path narrow = fs::path(scratch.path()) / (std::string("narrow-") + seed);
        const std::string arguments =
            std::string("--seed ") + seed + " --pictures 8 --size 64x48 --raw";
        const auto a = render(arguments + " --out " + plain.string());
        const auto b = render(arguments + " --out " + narrow.string(), "/dev/null", tunables);
        // Both runs have to succeed before their folders are listed; a failed one ends the test.
        ASSERT_EQ(a.status, 0);
        ASSERT_EQ(b.status, 0);
        EXPECT_EQ(a.out, b.out) << "seed " << seed;
        // The names of both folders are joined, so a file that only one of the runs wrote is
        // compared as well and not passed over.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(plain))
            names.insert(entry.path().filename());
        for (const auto& entry : fs::directory_iterator(narrow))
            names.insert(entry.path().filename());
        // Without this, two empty folders would pass, as the loop below would have nothing to
        // compare. Eight pictures were asked for, each with at least one file.
        EXPECT_GE(names.size(), 8u);
        for (const std::string& name : names)
            EXPECT_EQ(file_bytes(plain / name), file_bytes(narrow / name)) << seed << " " << name;
    }
}

// GoogleTest finds this function by the type of its argument, so it has to stay in the same
// namespace as RecordedRun. Without it a failing case would be described by the raw bytes of the
// struct.
void PrintTo(const RecordedRun& run, std::ostream* out) {
    *out << run.arguments;
}

// Needs no set-up of its own; the class ties the test below to the table, so each row runs and
// fails as a separate test.
class RegressionTable : public ::testing::TestWithParam<RecordedRun> {};

TEST_P(RegressionTable, PicturesAsRecorded) {
    // A fresh folder for each row, so no picture left by another run can be hashed by mistake.
    test_support::ScratchFolder scratch{"zephlume-regression"};
    const RecordedRun& run = GetParam();
    // The whole lists are compared, so the number of pictures, their order, each printout and each
    // digest all have to match. If the printout differs, the picture was set up differently; if
    // only the digest does, the same settings were drawn differently.
    EXPECT_EQ(pictures_of(run.arguments, scratch.path()), run.pictures);
}

// Recorded with the correctly rounded maths at 64 x 48.
const RecordedRun runs[] = {
    {"Seed9",
     "--seed 9 --pictures 8",
     {
         "picture 1: 6 1 4 0 5 (3, 0) (1, 0) 0 [0] [0] [1, 0, 5, 5, 24, 0, 0, 0, 0, 0, 0, 0] "
         "#377333705fb7d087",
         "picture 2: 6 0 3 1 5 (3, 0) (1, 0) 0 [0] [0] [1, 0, 23, 24, 3, 0, 0, 0, 0, 0, 0, 0] "
         "#6cf7ba433ee31747",
         "picture 3: 5 1 81 0 9 (4, 0) (10, 0) 0 [0] [0] [1, 0, 1, 17, 24, 9, 1, 5, 4, 0, 0, 0] "
         "#d0735aacff7ef9f8",
         "picture 4: 9 0 4 1 6 (5, 0) (2, 0) 0 [0] [0] [1, 0, 1, 19, 3, 6, 0, 0, 0, 0, 0, 0] "
         "#9a372666af76a67a",
         "picture 5: 7 1 144 1 6 (5, 0) (1, 0) 0 [0] [0] [1, 0, 15, 2, 3, 5, 0, 0, 0, 0, 0, 0] "
         "#697265c425d612e8",
         "picture 6: 9 1 36 0 3 (3, 0) (2, 0) 0 [0] [0] [1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0] "
         "#7bdfded633127f32",
         "picture 7: 8 1 4 1 9 (4, 0) (6, 0) 0 [0] [0] [1, 0, 19, 7, 12, 2, 15, 5, 5, 0, 0, 0] "
         "#24075e60c5efb2d6",
         "picture 8: 9 0 3 0 5 (3, 0) (1, 0) 0 [0] [0] [1, 0, 15, 9, 3, 0, 0, 0, 0, 0, 0, 0] "
         "#f6ce7b913d5bcf4b",
     }},
    {"Seed3",
     "--seed 3 --pictures 8",
     {
         "picture 1: 6 0 9 0 4 (9, 0) (1, 0) 1 [1] [2] [1, 0, 16, 3, 0, 0, 0, 0, 0, 0, 0, 0] "
         "#7b54afd13b1224ac",
         "picture 2: 0 0 9 1 11 (3, 0) (1, 0) 0 [0] [0] [1, 0, 20, 24, 16, 18, 11, 3, 22, 18, 6, "
         "0] #460745056abb793b",
         "picture 3: 8 0 6 1 6 (4, 0) (1, 0) 1 [2] [1] [1, 0, 12, 3, 6, 8, 0, 0, 0, 0, 0, 0] "
         "#e2431d6a56bcdc04",
         "picture 4: 5 1 4 1 10 (3, 0) (10, 0) 0 [0] [0] [1, 0, 14, 18, 6, 16, 21, 2, 13, 5, 0, 0] "
         "#a607c6ec3af326d9",
         "picture 5: 9 1 4 0 11 (10, 0) (1, 0) 0 [0] [0] [1, 0, 0, 0, 0, 8, 4, 3, 21, 3, 3, 0] "
         "#5d8d30b5462879cc",
         "picture 6: 0 0 2 1 10 (3, 0) (1, 0) 0 [0] [0] [1, 0, 0, 13, 0, 7, 3, 4, 4, 4, 0, 0] "
         "#f2b18bd3ca8be8d1",
         "picture 7: 8 0 8 1 11 (3, 0) (3, 0) 0 [0] [0] [1, 0, 14, 4, 5, 3, 18, 20, 12, 25, 25, 0] "
         "#e8d62857d603fd5a",
         "picture 8: 8 1 4 1 12 (5, 0) (1, 0) 1 [1] [0] [1, 0, 11, 0, 17, 10, 24, 3, 21, 13, 6, 6] "
         "#7225132e98cbd168",
     }},
    {"Seed4",
     "--seed 4 --pictures 8",
     {
         "picture 1: 8 1 9 1 9 (5, 0) (6, 0) 1 [0] [0] [1, 0, 20, 19, 6, 21, 15, 16, 18, 0, 0, 0] "
         "#13f312843090b099",
         "picture 2: 0 1 4 1 11 (3, 0) (1, 0) 0 [0] [0] [1, 0, 22, 13, 9, 8, 0, 9, 18, 5, 5, 0] "
         "#6cfa37f0e03007cf",
         "picture 3: 6 1 16 1 4 (3, 0) (1, 0) 0 [0] [0] [1, 0, 21, 3, 0, 0, 0, 0, 0, 0, 0, 0] "
         "#dcb19a5f811d959d",
         "picture 4: 7 1 4 0 9 (3, 0) (2, 0) 0 [0] [0] [1, 0, 10, 10, 6, 4, 9, 0, 6, 0, 0, 0] "
         "#dd3a69bbf1154fd1",
         "picture 5: 8 0 2 1 10 (6, 0) (1, 0) 0 [0] [0] [1, 0, 15, 14, 13, 0, 0, 5, 6, 5, 0, 0] "
         "#1ed0b947ec2a471c",
         "picture 6: 5 0 5 0 9 (6, 0) (1, 0) 0 [0] [0] [1, 0, 1, 17, 21, 12, 11, 3, 3, 0, 0, 0] "
         "#306087d157ec449e",
         "picture 7: 9 0 6 1 11 (3, 0) (1, 0) 2 [0, 2] [2, 2] [1, 0, 2, 8, 14, 11, 5, 1, 15, 5, 3, "
         "0] #d390b6c1cc087d5f",
         "picture 8: 9 0 4 0 7 (3, 0) (1, 0) 0 [0] [0] [1, 0, 2, 1, 3, 5, 3, 0, 0, 0, 0, 0] "
         "#4099357741283fa2",
     }},
    {"Seed15SystemColours",
     "--seed 15 --pictures 8",
     {
         "picture 1: 9 0 8 0 10 (11, 0) (1, 0) 2 [2, 1] [0, 0] [1, 0, 24, 11, 7, 13, 3, 0, 9, 3, "
         "0, 0] #81c5f0b8a09fd07f",
         "picture 2: 0 1 4 1 4 (7, 0) (1, 0) 0 [0] [0] [1, 0, 4, 11, 0, 0, 0, 0, 0, 0, 0, 0] "
         "#c3ebb2bc56316072",
         "picture 3: 6 1 9 0 4 (3, 0) (1, 0) 0 [0] [0] [1, 0, 10, 7, 0, 0, 0, 0, 0, 0, 0, 0] "
         "#2afbc192a866875d",
         "picture 4: 0 0 2 1 10 (6, 0) (2, 0) 4 [0, 2, 0, 3] [1, 3, 2, 1] [1, 0, 21, 15, 16, 25, "
         "7, 14, 10, 3, 0, 0] #55e889cd619de5b1",
         "picture 5: 6 1 9 1 9 (28, 0) (2, 0) 0 [0] [0] [1, 0, 1, 8, 11, 11, 22, 4, 6, 0, 0, 0] "
         "#a42b71ed776a779c",
         "picture 6: 6 0 2 1 7 (3, 0) (2, 0) 0 [0] [0] [1, 0, 5, 20, 20, 0, 4, 0, 0, 0, 0, 0] "
         "#c3ebb2bc56316072",
         "picture 7: 8 1 36 0 8 (12, 0) (17, 0) 0 [0] [0] [1, 0, 10, 6, 8, 18, 25, 13, 0, 0, 0, 0] "
         "#c3ebb2bc56316072",
         "picture 8: 9 0 2 0 7 (6, 0) (1, 0) 2 [0, 3] [3, 1] [1, 0, 8, 0, 23, 5, 5, 0, 0, 0, 0, 0] "
         "#65f6d10128410e58",
     }},
    {"Seed6Truecolour",
     "--seed 6 --pictures 4 --display truecolour",
     {
         "picture 1: 0 0 5 0 12 (8, 0) (1, 0) 0 [0] [0] [1, 0, 15, 21, 11, 9, 15, 1, 6, 2, 4, 3] "
         "#c7100cfe5644e8dd",
         "picture 2: 5 0 2 1 10 (3, 0) (1, 0) 1 [2] [0] [1, 0, 24, 8, 14, 9, 7, 20, 25, 5, 0, 0] "
         "#a32fcf76277c6900",
         "picture 3: 5 0 2 1 10 (3, 0) (2, 0) 1 [0] [3] [1, 0, 21, 12, 9, 3, 20, 20, 9, 25, 0, 0] "
         "#d1c62f54f473dd66",
         "picture 4: 6 1 49 1 4 (3, 0) (2, 0) 0 [0] [0] [1, 0, 18, 4, 0, 0, 0, 0, 0, 0, 0, 0] "
         "#7443f168535a25f0",
     }},
    {"Seed6Vga16",
     "--seed 6 --pictures 4 --display vga16",
     {
         "picture 1: 9 0 3 0 7 (14, 0) (4, 0) 0 [0] [0] [1, 0, 21, 0, 12, 5, 3, 0, 0, 0, 0, 0] "
         "#e3b78f9bdca86566",
         "picture 2: 5 1 64 0 11 (3, 0) (1, 0) 0 [0] [0] [1, 0, 20, 22, 0, 0, 0, 6, 3, 3, 6, 0] "
         "#300301f0b16e157b",
         "picture 3: 0 0 5 1 7 (4, 0) (2, 0) 1 [2] [3] [1, 0, 21, 22, 22, 17, 5, 0, 0, 0, 0, 0] "
         "#ddd8f9e49cdfcfbd",
         "picture 4: 9 1 289 0 10 (3, 0) (1, 0) 1 [3] [3] [1, 0, 2, 24, 24, 20, 11, 20, 5, 3, 0, "
         "0] #d7a71558a20c17b0",
     }},
};

// The names come from the rows, so a single one can be picked with a filter such as
// Seeds/RegressionTable.PicturesAsRecorded/Seed9.
INSTANTIATE_TEST_SUITE_P(Seeds, RegressionTable, ::testing::ValuesIn(runs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
