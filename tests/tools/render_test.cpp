// zephlume-render run as a program: its lines, its files and their forms,
// its options, its progress line, its animated GIF and its end on a signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/tools/gif_reader.h"
#include "tests/tools/renderer.h"

namespace fs = std::filesystem;

namespace {

using test_support::file_bytes;
using test_support::lines_of;
using test_support::render;
using test_support::renderer_path;
using Result = test_support::RenderResult;

// Casts through uint8_t first because plain char may be signed: a byte such as 0x89 would
// otherwise widen to 0xFFFFFF89 and overwrite the higher bytes. Widening to uint32_t before the
// shift keeps the top byte out of an int's sign bit. The bytes 00 00 01 00 give 256. Nothing here
// checks the range, so the caller makes sure that four bytes exist from `at`.
uint32_t big_endian(const std::string& bytes, size_t at) {
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) |
           uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

// What the chunks before the picture data say.
struct PngHead {
    bool signature = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bit_depth = 0;
    // Starts at -1 because 0 is a real PNG colour type, greyscale; a file with no IHDR then
    // matches no expected type.
    int colour_type = -1;
    std::string palette;  // the PLTE bytes, red green blue per entry
};

// Walks the chunks that follow the 8-byte signature and copies out what IHDR and PLTE say. A wrong
// signature is recorded, not acted on, and an empty or cut-off file leaves the remaining fields at
// their defaults, so the failure shows up in the caller's expectations. Checksums are not
// verified.
PngHead png_head(const std::string& bytes) {
    PngHead head;
    head.signature = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    size_t at = 8;
    // A chunk's length and type take 8 bytes, and both must be there before they are read.
    while (at + 8 <= bytes.size()) {
        const uint32_t length = big_endian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        // 12 is the chunk's overhead: 4 bytes of length, 4 of type and 4 of checksum after the
        // data. A chunk that runs past the end of the file stops the walk.
        if (at + 12 + length > bytes.size()) break;
        if (type == "IHDR") {
            // The data starts 8 bytes into the chunk. In IHDR the width is at data offset 0, the
            // height at 4, the bit depth at 8 and the colour type at 9, hence the 8, 12, 16 and
            // 17.
            head.width = big_endian(bytes, at + 8);
            head.height = big_endian(bytes, at + 12);
            head.bit_depth = static_cast<uint8_t>(bytes[at + 16]);
            head.colour_type = static_cast<uint8_t>(bytes[at + 17]);
        } else if (type == "PLTE") {
            head.palette = bytes.substr(at + 8, length);
        } else if (type == "IDAT") {
            // PNG requires PLTE to come before the first IDAT, so there is nothing left to
            // collect. This break leaves the while loop.
            break;
        }
        // IHDR, for example, has 13 bytes of data and starts at 8, so the next chunk starts at 8 +
        // 12 + 13 = 33.
        at += 12 + length;
    }
    return head;
}

// The pixel bytes of a binary PGM or PPM of the given size.
std::string netpbm_pixels(const std::string& bytes, const std::string& magic, int w, int h) {
    // Expects exactly this spelling, such as "P5\n64 48\n255\n", although the format itself allows
    // other white space and comments. A changed header gives an empty string, which then fails the
    // caller's comparison of sizes or pixels.
    const std::string header =
        magic + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    if (bytes.compare(0, header.size(), header) != 0) return "";
    return bytes.substr(header.size());
}

// GoogleTest builds a new fixture object for each test, so a test starts with an empty folder of
// its own and can reuse names such as "said" or "run" without meeting another test's files.
class RenderTest : public ::testing::Test {
  protected:
    fs::path out(const char* name) const { return folder / name; }
    test_support::ScratchFolder scratch{"zephlume-render-test"};
    // Must stay declared after `scratch`: members are initialised in order of declaration, and
    // this one copies the path that `scratch` has just made.
    const fs::path folder = scratch.path();
};

TEST_F(RenderTest, ThreePicturesThreeLinesThreeFiles) {
    const Result run =
        render("--seed 12345 --pictures 3 --size 64x48 --out " + out("pictures").string());
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    // Pictures are numbered from 1 and the vector from 0, so picture 3 is lines[2] and
    // picture-003.png.
    for (int n = 1; n <= 3; ++n) {
        const std::string& line = lines[n - 1];
        const fs::path png = out("pictures") / ("picture-00" + std::to_string(n) + ".png");
        if (line == "picture " + std::to_string(n) + ": abandoned") {
            // An abandoned picture still has its line, which keeps the count of lines at three,
            // but it must leave no PNG.
            EXPECT_FALSE(fs::exists(png));
            continue;
        }
        const std::string prefix = "picture " + std::to_string(n) + ": ";
        // rfind with position 0 can match at the start alone, so this is a test for "starts with".
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        // kind, norm_bailout, bailout, julia, program_length, then q and p
        // as complex numbers, colour_op_count and three arrays.
        int kind = -1;
        EXPECT_EQ(std::sscanf(line.c_str() + prefix.size(), "%d", &kind), 1) << line;
        EXPECT_TRUE(kind >= 0 && kind <= 9) << line;
        // The two complex numbers bring one "(" apiece and the three arrays one "[" apiece.
        // Counting them checks the shape of the line without fixing its values.
        EXPECT_EQ(std::count(line.begin(), line.end(), '('), 2) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '['), 3) << line;
        EXPECT_EQ(line.back(), ']') << line;
        // No status line of the saver's base class.
        EXPECT_EQ(line.find(" gdi "), std::string::npos) << line;
        const PngHead head = png_head(file_bytes(png));
        EXPECT_TRUE(head.signature);
        EXPECT_EQ(head.width, 64u);
        EXPECT_EQ(head.height, 48u);
        EXPECT_EQ(head.bit_depth, 8);
        EXPECT_EQ(head.colour_type, 3);  // indexed
        // The palette is written whole, 256 entries of 3 bytes, however few of its slots the
        // picture uses.
        EXPECT_EQ(head.palette.size(), 256u * 3);
    }
    // The same seed makes the same pictures.
    const Result again =
        render("--seed 12345 --pictures 3 --size 64x48 --out " + out("again").string());
    // The output folder differs between the two runs, so this also holds the printed lines free of
    // the folder's name.
    EXPECT_EQ(again.out, run.out);
    for (const char* name : {"picture-001.png", "picture-002.png", "picture-003.png"}) {
        // For an abandoned picture neither file exists; this comparison is then of whatever
        // file_bytes gives for two absent files.
        EXPECT_EQ(file_bytes(out("again") / name), file_bytes(out("pictures") / name)) << name;
    }
}

TEST_F(RenderTest, EachPictureOfARunIsWrittenAsWhenItIsTheOnlyOne) {
    // A picture's files are written while the next one draws: they are the
    // ones a run of that picture alone writes, GIF and raw forms too.
    const std::string common = "--seed 19 --size 64x48 --raw --cycle 1";
    const Result run = render(common + " --pictures 4 --out " + out("run").string());
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    int files = 0;
    for (int n = 1; n <= 4; ++n) {
        const fs::path alone = out("alone") / std::to_string(n);
        // --picture n draws the n-th picture of the seed's run and keeps its number in the
        // printout and in the file names, which is why the files can be matched by name below.
        const Result one =
            render(common + " --picture " + std::to_string(n) + " --out " + alone.string());
        ASSERT_EQ(one.status, 0);
        EXPECT_EQ(one.out, lines[n - 1] + "\n");
        for (const fs::directory_entry& file : fs::directory_iterator(alone)) {
            EXPECT_EQ(file_bytes(out("run") / file.path().filename()), file_bytes(file.path()))
                << file.path();
            ++files;
        }
    }
    // The loop above proves that the files of the single runs are in the whole run. Equal counts
    // prove the reverse, that the whole run wrote nothing more.
    EXPECT_EQ(files, static_cast<int>(std::distance(fs::directory_iterator(out("run")),
                                                    fs::directory_iterator())));
    // Keeps the test from passing on nearly empty folders, where the comparisons would hardly run:
    // four pictures at two files apiece make 8.
    EXPECT_GE(files, 8);
}

TEST_F(RenderTest, AFileThatCannotBeWrittenEndsTheRunThere) {
    // Picture 2's PNG, then picture 1's GIF, cannot be written (a folder
    // stands where the temporary file goes): the run says so, fails, writes
    // nothing after it, and what came before stays as a whole run has it.
    const std::string common = "--seed 12345 --size 64x48 --pictures 3";
    const Result whole = render(common + " --out " + out("whole").string());
    ASSERT_EQ(whole.status, 0);
    const std::vector<std::string> lines = lines_of(whole.out);
    ASSERT_EQ(lines.size(), 3u);
    // An abandoned picture 2 would have no PNG to fail on, and the first case would test nothing.
    ASSERT_NE(lines[1], "picture 2: abandoned");
    struct Case {
        const char* blocked;
        const char* arguments;
        const char* said;  // the file named
    };
    // In the first case picture 1 is complete and picture 2 fails before its line is printed. In
    // the second, picture 1's line and PNG are out before its GIF fails. Both therefore expect the
    // same output, lines[0] alone.
    for (const Case& c : {Case{"picture-002.png.part", "", "picture-002"},
                          Case{"picture-001.gif.part", " --cycle 1", "picture-001.gif"}}) {
        const fs::path folder_out = out("failing") / c.blocked;
        // Makes the output folder and, inside it, a folder with the temporary file's name. Opening
        // that name for writing then fails with "Is a directory", and unlike a removed permission
        // this also works when the tests run as root.
        fs::create_directories(folder_out / c.blocked);
        const Result run =
            render(common + c.arguments + " --out " + folder_out.string(), out("said").string());
        EXPECT_EQ(run.status, 1) << c.blocked;
        EXPECT_EQ(run.out, lines[0] + "\n") << c.blocked;
        EXPECT_EQ(file_bytes(out("said")), "zephlume-render: cannot write " +
                                               (folder_out / c.said).string() +
                                               ": Is a directory\n")
            << c.blocked;
        EXPECT_EQ(file_bytes(folder_out / "picture-001.png"),
                  file_bytes(out("whole") / "picture-001.png"))
            << c.blocked;
        for (const char* later : {"picture-002.png", "picture-003.png", "picture-003.png.part",
                                  "picture-002.gif", "picture-002.png.part"}) {
            // In the first case the list contains the blocking folder itself, which the test made
            // and which is still there.
            if (std::string(later) != c.blocked) {
                EXPECT_FALSE(fs::exists(folder_out / later)) << c.blocked << " " << later;
            }
        }
    }
}

TEST_F(RenderTest, RawFilesAgreeWithThePng) {
    const Result run = render("--seed 7 --size 64x48 --raw --out " + folder.string());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(lines_of(run.out).size(), 1u);
    // An abandoned picture has no files to compare; the seed has to be one whose first picture is
    // drawn.
    ASSERT_NE(run.out, "picture 1: abandoned\n");
    const PngHead head = png_head(file_bytes(out("picture-001.png")));
    const std::string slots = netpbm_pixels(file_bytes(out("picture-001.pgm")), "P5", 64, 48);
    const std::string rgb = netpbm_pixels(file_bytes(out("picture-001.ppm")), "P6", 64, 48);
    // The PGM holds one byte per pixel, the slot, and the PPM three, so 3072 and 9216 bytes. These
    // checks also catch the empty string of a wrong header before the loop indexes into it.
    ASSERT_EQ(slots.size(), 64u * 48);
    ASSERT_EQ(rgb.size(), 64u * 48 * 3);
    ASSERT_EQ(head.palette.size(), 768u);
    // Each pixel shows the hardware colour of its slot.
    for (size_t i = 0; i < slots.size(); ++i) {
        // Without the cast a slot above 127 could turn negative and become a huge index. Slot 5
        // looks up palette bytes 15 to 17.
        const size_t slot = static_cast<uint8_t>(slots[i]);
        // An assertion rather than an expectation, so that a wrong palette reports its first pixel
        // and not thousands of them.
        ASSERT_EQ(rgb.substr(3 * i, 3), head.palette.substr(3 * slot, 3)) << "pixel " << i;
    }
}

TEST_F(RenderTest, DisplayKindsGiveTheirForms) {
    const Result truecolour =
        render("--seed 7 --size 32x24 --display truecolour --raw --out " + out("tc").string());
    ASSERT_EQ(truecolour.status, 0);
    EXPECT_EQ(png_head(file_bytes(out("tc") / "picture-001.png")).colour_type, 2);  // RGB
    EXPECT_TRUE(fs::exists(out("tc") / "picture-001.ppm"));
    // A truecolour pixel is a colour and not a palette slot, so there are no slots for a PGM to
    // hold.
    EXPECT_FALSE(fs::exists(out("tc") / "picture-001.pgm"));

    const Result vga16 =
        render("--seed 7 --size 32x24 --display vga16 --out " + out("16").string());
    ASSERT_EQ(vga16.status, 0);
    const PngHead head = png_head(file_bytes(out("16") / "picture-001.png"));
    EXPECT_EQ(head.colour_type, 3);
    // A 16-colour screen writes a palette of 16 entries, 48 bytes, and not one padded to 256.
    EXPECT_EQ(head.palette.size(), 16u * 3);
}

TEST_F(RenderTest, AnyNumberOfThreadsMakesTheSamePictures) {
    // Ten pictures on a palette and on a true-colour screen; among them
    // kinds 0 and 5 to 9.
    std::vector<int> kinds;
    for (const char* display : {"vga256", "truecolour"}) {
        const std::string common =
            std::string("--seed 1 --pictures 10 --size 96x72 --raw --display ") + display;
        const fs::path one = out("one") / display;
        const fs::path many = out("many") / display;
        // The single-threaded run is the reference. Lines and files of the run with four threads
        // must equal it byte for byte, so no pixel may depend on which worker reaches it first.
        const Result by_one = render(common + " --threads 1 --out " + one.string());
        const Result by_many = render(common + " --threads 4 --out " + many.string());
        ASSERT_EQ(by_one.status, 0);
        ASSERT_EQ(by_many.status, 0);
        EXPECT_EQ(by_many.out, by_one.out);
        for (const std::string& line : lines_of(by_one.out)) {
            int n = 0, kind = -1;
            // sscanf gives 2 when a kind follows the number. An "abandoned" line gives 1 and adds
            // no kind.
            if (std::sscanf(line.c_str(), "picture %d: %d", &n, &kind) == 2) kinds.push_back(kind);
        }
        int files = 0;
        for (const fs::directory_entry& file : fs::directory_iterator(one)) {
            const fs::path name = file.path().filename();
            EXPECT_EQ(file_bytes(many / name), file_bytes(file.path())) << display << " " << name;
            ++files;
        }
        // Ten PNGs alone would make 10, so more than that shows that raw files were compared as
        // well.
        EXPECT_GT(files, 10);
        EXPECT_EQ(files, static_cast<int>(std::distance(fs::directory_iterator(many),
                                                        fs::directory_iterator())));
    }
    // Guards the choice of seed: if a change to the generator stopped these kinds from turning up,
    // the test would fail here instead of quietly covering less.
    for (int kind : {0, 5, 6, 7, 8, 9})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
}

TEST_F(RenderTest, APictureOfTheRunIsTheScreenTheRunShowed) {
    // Picture 3 on: the run's pictures, their printouts and every byte
    // (the palette, and the pixels pictures 1 and 2 left), in each display.
    for (const char* display : {"vga256", "truecolour", "vga16"}) {
        const std::string common =
            std::string("--seed 4207916063 --size 48x36 --raw --display ") + display;
        const Result run = render(common + " --pictures 4 --out " + out("run").string());
        // Starts at picture 3 and makes two, so it prints the whole run's third and fourth lines
        // and keeps the numbers 3 and 4.
        const Result later =
            render(common + " --picture 3 --pictures 2 --out " + out("later").string());
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(later.status, 0);
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(later.out, lines[2] + "\n" + lines[3] + "\n") << display;
        int files = 0;
        for (const fs::directory_entry& file : fs::directory_iterator(out("later"))) {
            const fs::path name = file.path().filename();
            EXPECT_EQ(file_bytes(file.path()), file_bytes(out("run") / name))
                << display << " " << name;
            // Pictures 1 and 2 may influence what is on the screen, but no file of theirs may
            // appear.
            EXPECT_TRUE(name.string().rfind("picture-003", 0) == 0 ||
                        name.string().rfind("picture-004", 0) == 0)
                << name;
            ++files;
        }
        EXPECT_GE(files, 2) << display;
        // The next display uses the same two folders. Files left behind, such as a PGM that a
        // truecolour run does not write, would be listed and compared again.
        fs::remove_all(out("run"));
        fs::remove_all(out("later"));
    }
    // A picture cut short leaves fewer of its pixels: seed 2's second
    // picture shows them where it sets none.
    const std::string common = "--seed 2 --size 48x36 --raw --picture 2";
    ASSERT_EQ(render(common + " --out " + out("whole").string()).status, 0);
    // The cut applies to picture 1, and the effect is looked for in picture 2, which is drawn over
    // what picture 1 left.
    ASSERT_EQ(render(common + " --cuts 1.300 --out " + out("cut").string()).status, 0);
    // EXPECT_TRUE with != and not EXPECT_NE, which would print both binary files on a failure.
    EXPECT_TRUE(file_bytes(out("cut") / "picture-002.pgm") !=
                file_bytes(out("whole") / "picture-002.pgm"));
    // A picture begun with new cycling turned off draws no cycling from its
    // generator: seed 4's second picture is then another fractal.
    const std::string seed4 = "--seed 4 --size 48x36 --raw --picture 2";
    ASSERT_EQ(render(seed4 + " --out " + out("cycling").string()).status, 0);
    ASSERT_EQ(render(seed4 + " --no-cycling 2 --out " + out("still").string()).status, 0);
    EXPECT_TRUE(file_bytes(out("still") / "picture-002.pgm") !=
                file_bytes(out("cycling") / "picture-002.pgm"));
}

TEST_F(RenderTest, BadOptionsAreRefusedBeforeAnythingIsWritten) {
    // Covers values just past a limit (4294967296 is one more than 32 bits hold), missing values,
    // trailing text as in "64x48x2", picture numbers out of order as in "2.5,1.9", and unknown
    // options.
    for (const char* arguments :
         {"--size 0x5",         "--size 64",          "--size 64x48x2",  "--display ega",
          "--pictures -1",      "--pictures 0",       "--pictures 1000", "--seed x",
          "--seed 99999999999", "--seed 4294967296",  "--after",         "--after -1",
          "--after 1000000000", "--after 4294967295", "--cycle 61",      "--cycle -1",
          "--threads 0",        "--threads many",     "--bogus",         "-r5",
          "--picture 0",        "--picture x",        "--cuts 2",        "--cuts 2.5,1.9",
          "--cuts 0.5",         "--cuts 2.-5",        "--cuts 2.5,",     "--no-cycling 1",
          "--no-cycling 3,2",   "--no-cycling x"}) {
        const Result run =
            render(std::string(arguments) + " --out " + out("bad").string(), out("said").string());
        // Status 2 marks a refused command line or setting; a run that fails while working ends
        // with 1, as the tests of unwritable files and folders expect.
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        // The option that was refused is named.
        const std::string said = file_bytes(out("said"));
        // Cuts the option's name off at the first space. For "--after" alone, find gives npos and
        // substr keeps the whole text.
        const std::string name = std::string(arguments).substr(0, std::string(arguments).find(' '));
        EXPECT_NE(said.find(name.substr(0, 2) == "--" ? name : "-r5"), std::string::npos)
            << arguments << ": " << said;
    }
    // Checked once after the loop: all the cases name the same folder, so a single one that made
    // it would fail the test.
    EXPECT_FALSE(fs::exists(out("bad")));
}

TEST_F(RenderTest, ANumberThatIsNoNumberIsSaidSo) {
    const Result run = render("--seed abc --out " + out("bad").string(), out("said").string());
    EXPECT_EQ(run.status, 2);
    const std::string said = file_bytes(out("said"));
    EXPECT_NE(said.find("--seed"), std::string::npos) << said;
    // The range joins the signed and the unsigned 32-bit numbers, so a seed can be given in either
    // form.
    EXPECT_NE(said.find("whole number from -2147483648 to 4294967295, not \"abc\""),
              std::string::npos)
        << said;
}

TEST_F(RenderTest, AFolderTheSystemRefusesIsSaidNotThrown) {
    // A name longer than a file name may be (255 bytes), and one below a file.
    const std::string file = out("a-file").string();
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // renderer is asked for a folder below it.
    std::ofstream(file) << "x";
    const std::string long_name = (folder / std::string(300, 'd')).string();
    for (const std::string& folder_name : {long_name, file + "/below"}) {
        const Result run = render("--seed 1 --size 8x6 --out " + folder_name, out("said").string());
        EXPECT_EQ(run.status, 1) << folder_name;
        const std::string said = file_bytes(out("said"));
        EXPECT_EQ(said.rfind("zephlume-render: cannot make the folder ", 0), 0u) << said;
        // Exactly one line: the system's refusal is reported once, with no second message after
        // it.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST_F(RenderTest, AThreadsSettingThatIsNoNumberIsRefused) {
    // The third argument puts the variable into the renderer's environment for this run. The value
    // is checked although no --threads option is given.
    const Result run = render("--seed 1 --size 8x6 --out " + out("pictures").string(),
                              out("said").string(), "ZEPHLUME_THREADS=zero");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(file_bytes(out("said")),
              "zephlume-render: ZEPHLUME_THREADS must be a whole number from 1 to 1024, not "
              "\"zero\"\n");
    EXPECT_FALSE(fs::exists(out("pictures")));
}

TEST_F(RenderTest, HelpAndVersionEndAtOnceWithExitCodeZero) {
    const Result help = render("--help");
    EXPECT_EQ(help.status, 0);
    // The help must mention these options. Others that the tests use, such as --threads or --cuts,
    // are not demanded here.
    for (const char* option : {"--seed", "--after", "--pictures", "--size", "--display", "--out",
                               "--raw", "--cycle", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Result version = render("--version");
    EXPECT_EQ(version.status, 0);
    // Compared whole, so a new version number has to be entered here too.
    EXPECT_EQ(version.out, "zephlume-render 1.0.2.1\n");
}

TEST_F(RenderTest, WithoutOutANewFolderNamedAfterTheSeed) {
    // Without --out the new folder appears in the current directory, so the shell changes into the
    // scratch folder first. The renderer's path must therefore still hold after the cd.
    const std::string in_folder = "cd " + folder.string() + " && ";
    // As an unsigned 32-bit number, -4711 is 4294967296 - 4711 = 4294962585, the number in the
    // folder's name.
    const std::string command = renderer_path() + " --seed -4711 --size 32x24 2>/dev/null";
    ASSERT_EQ(std::system((in_folder + command).c_str()), 0);
    // The same command again: the name is now taken, and the second run must choose one ending in
    // -2 instead of writing into the first run's folder.
    ASSERT_EQ(std::system((in_folder + command).c_str()), 0);
    // The unsigned form, as the trace header prints the seed.
    EXPECT_TRUE(fs::exists(out("zephlume-4294962585") / "picture-001.png"));
    EXPECT_TRUE(fs::exists(out("zephlume-4294962585-2") / "picture-001.png"));
    EXPECT_FALSE(fs::exists(out("picture-001.png")));
}

// A one-step rotation of a run of entries, either way: what one palette
// change of the colour cycling does.
bool one_rotation_apart(const std::string& before, const std::string& after) {
    if (before.size() != after.size() || before.size() % 3 != 0) return false;
    const size_t n = before.size() / 3;
    size_t first = 0;
    while (first < n && before.compare(3 * first, 3, after, 3 * first, 3) == 0) ++first;
    // Equal palettes are no step of the cycling. This return also covers empty palettes, where n -
    // 1 below would wrap round, and it guarantees a differing entry at which the search from the
    // end stops.
    if (first == n) return false;
    size_t last = n - 1;
    while (before.compare(3 * last, 3, after, 3 * last, 3) == 0) --last;
    // Only the stretch between the first and last difference is compared, since the cycled range
    // is not known here. Equal neighbours at its edge do no harm: A A B C turned to A B C A trims
    // to A B C and B C A, still one step.
    const std::string run_before = before.substr(3 * first, 3 * (last - first + 1));
    const std::string run_after = after.substr(3 * first, 3 * (last - first + 1));
    // Moves the first 3-byte entry to the end, A B C to B C A; `up` moves the last to the front, C
    // A B. If a single entry changed, both equal run_before and the result is false.
    const std::string down = run_before.substr(3) + run_before.substr(0, 3);
    const std::string up =
        run_before.substr(run_before.size() - 3) + run_before.substr(0, run_before.size() - 3);
    return run_after == down || run_after == up;
}

TEST_F(RenderTest, CyclingBecomesAnAnimatedGifOfThePictureAndItsPalettes) {
    // This seed's first picture cycles its colours; the second stands still.
    const Result run =
        render("--seed 19 --size 64x48 --pictures 2 --cycle 3 --raw --out " + folder.string());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(lines_of(run.out).size(), 2u);
    const gif_test::Animation gif = gif_test::read_gif(out("picture-001.gif").string());
    ASSERT_TRUE(gif.read);
    EXPECT_EQ(gif.width, 64);
    EXPECT_EQ(gif.height, 48);
    EXPECT_TRUE(gif.loops);
    // With a single frame the check of the rotation steps below would never run.
    ASSERT_GE(gif.frames.size(), 2u);
    const std::string slots = netpbm_pixels(file_bytes(out("picture-001.pgm")), "P5", 64, 48);
    const std::string png_palette = png_head(file_bytes(out("picture-001.png"))).palette;
    // The first frame is the picture as the PNG has it; each later one the
    // same pixels under the palette after one more step of the cycling.
    EXPECT_EQ(gif.frames[0].colours, png_palette);
    int total = 0;
    for (size_t f = 0; f < gif.frames.size(); ++f) {
        const gif_test::Frame& frame = gif.frames[f];
        // The GIF's pixels are palette indices, so they can be compared directly with the PGM's
        // slots; the cycling must change colours and leave the indices alone.
        EXPECT_EQ(std::string(frame.pixels.begin(), frame.pixels.end()), slots) << f;
        EXPECT_GE(frame.delay_cs, 2) << f;
        total += frame.delay_cs;
        if (f > 0) {
            EXPECT_TRUE(one_rotation_apart(gif.frames[f - 1].colours, frame.colours)) << f;
        }
    }
    // Delays are in hundredths of a second, so the 3 seconds of --cycle 3 add up to 300.
    EXPECT_EQ(total, 300);

    // A shorter recording is the start of the same one.
    const Result shorter =
        render("--seed 19 --size 64x48 --cycle 1 --out " + out("shorter").string());
    ASSERT_EQ(shorter.status, 0);
    const gif_test::Animation part =
        gif_test::read_gif((out("shorter") / "picture-001.gif").string());
    ASSERT_TRUE(part.read);
    // Must hold before the loop, which uses the shorter recording's index on the longer one's
    // frames.
    ASSERT_LE(part.frames.size(), gif.frames.size());
    int part_total = 0;
    for (size_t f = 0; f < part.frames.size(); ++f) {
        EXPECT_EQ(part.frames[f].colours, gif.frames[f].colours) << f;
        // The last frame is left out because the recording may end while it is showing: its delay
        // is cut so that the total comes to 100.
        if (f + 1 < part.frames.size()) {
            EXPECT_EQ(part.frames[f].delay_cs, gif.frames[f].delay_cs);
        }
        part_total += part.frames[f].delay_cs;
    }
    EXPECT_EQ(part_total, 100);

    // A still picture: one frame, shown as it is.
    const gif_test::Animation still = gif_test::read_gif(out("picture-002.gif").string());
    ASSERT_TRUE(still.read);
    ASSERT_EQ(still.frames.size(), 1u);
    EXPECT_FALSE(still.loops);
    EXPECT_EQ(still.frames[0].colours, png_head(file_bytes(out("picture-002.png"))).palette);
}

TEST_F(RenderTest, TruecolourCyclingGivesAGifOnlyOfPicturesThatFitOne) {
    // This seed's third truecolour picture has more than 256 colours, more
    // than a GIF frame holds; the first two have fewer.
    const Result run =
        render("--seed 3 --size 64x48 --pictures 3 --display truecolour --cycle 1 --out " +
                   folder.string(),
               out("said").string());
    // A picture that does not fit a GIF earns a message and not a failure: the run still ends with
    // 0, with its line and PNG in place.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines_of(run.out).size(), 3u) << run.out;
    for (const char* name : {"picture-001.gif", "picture-002.gif"}) {
        const gif_test::Animation gif = gif_test::read_gif(out(name).string());
        ASSERT_TRUE(gif.read) << name;
        EXPECT_EQ(gif.frames.size(), 1u) << name;  // a truecolour screen never cycles
    }
    EXPECT_TRUE(fs::exists(out("picture-003.png")));
    EXPECT_FALSE(fs::exists(out("picture-003.gif")));
    EXPECT_FALSE(fs::exists(out("picture-003.gif.part")));
    EXPECT_EQ(file_bytes(out("said")),
              "zephlume-render: picture 3 has more than 256 colours: no GIF of it\n");
}

// Runs the renderer on a terminal of its own; all it wrote there.
std::string on_a_terminal(const std::string& arguments) {
    // The shell's standard output goes to /dev/null, so what arrives on the terminal is the
    // standard error stream, where the progress line is written.
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (renderer_path() + " " + arguments + " >/dev/null").c_str(),
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit ends the forked copy of the test program without running
        // its exit handlers or flushing output buffers inherited from the parent.
        _exit(127);
    }
    std::string seen;
    // If no process could be started the result is empty, and the caller's searches in it fail.
    if (pid < 0) return seen;
    char buffer[4096];
    // Reads until the program ends, before waiting for it: a terminal's buffer is small, and a
    // program blocked on a full one would never exit.
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the program has ended
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    return seen;
}

TEST_F(RenderTest, ProgressOnlyOnATerminal) {
    const std::string arguments = "--seed 12345 --pictures 2 --size 64x48 --out ";
    const std::string seen = on_a_terminal(arguments + out("tty").string());
    EXPECT_NE(seen.find("picture 1 of 2, rows "), std::string::npos) << seen;
    EXPECT_NE(seen.find("picture 2 of 2, rows "), std::string::npos) << seen;
    // 48 is the picture's height in rows, and "0:0" the start of a clock still under ten seconds.
    EXPECT_NE(seen.find(" of 48, 0:0"), std::string::npos) << seen;
    EXPECT_NE(seen.find("elapsed"), std::string::npos) << seen;

    // The same arguments with the messages sent to a file: no terminal, so not a byte of progress
    // may be written.
    const Result piped = render(arguments + out("pipe").string(), out("said").string());
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(file_bytes(out("said")), "");
}

TEST_F(RenderTest, SigintAndSigtermRemoveThePrivateFolder) {
    const fs::path tmp = out("tmp");
    fs::create_directories(tmp);
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Set in the child, after the fork, so the test program's own temporary folder stays
            // as it was.
            setenv("TMPDIR", tmp.c_str(), 1);
            const std::string path = renderer_path();
            // Workers busy on every row ahead: the signal still ends it.
            execl(path.c_str(), path.c_str(), "--seed", "5", "--pictures", "999", "--size",
                  "2000x1500", "--threads", "4", "--out", out("pictures").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Once its saver window holds its lock in the private folder, the
        // renderer is drawing.
        bool started = false;
        while (!started) {
            for (const auto& entry : fs::directory_iterator(tmp)) {
                // The private folder may be seen just after it is made and still be empty;
                // something inside it is the sign to wait for.
                if (!fs::is_empty(entry.path())) started = true;
            }
            if (!started) usleep(10000);
            int status = 0;
            // With WNOHANG, 0 means that the child is still running. If it had ended early, for
            // instance because execl failed, this assertion stops a loop that would otherwise wait
            // for ever.
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the renderer ended on its own";
        }
        kill(pid, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The renderer must exit by itself and not be killed by the signal, since a killed process
        // has no chance to remove its folder.
        ASSERT_TRUE(WIFEXITED(status)) << signal_number;
        // The shell's convention for an end on a signal: 130 for SIGINT (2) and 143 for SIGTERM
        // (15).
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        // The second round depends on this as well: a filled folder left by the first would look
        // like a renderer already drawing.
        EXPECT_TRUE(fs::is_empty(tmp)) << "signal " << signal_number << " left a folder behind";
    }
}

}  // namespace
