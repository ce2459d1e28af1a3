// zephlume-render run as a program: its lines, its files and their forms,
// its options.
#include <gtest/gtest.h>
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

namespace fs = std::filesystem;

namespace {

// The renderer sits in the build folder, one level above this test program.
std::string renderer_path() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zephlume-render")
        .string();
}

struct Result {
    int status = -1;
    std::string out;
};

Result render(const std::string& arguments) {
    Result run;
    const std::string command = renderer_path() + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    int colour_type = -1;
    std::string palette;  // the PLTE bytes, red green blue per entry
};

PngHead png_head(const std::string& bytes) {
    PngHead head;
    head.signature = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = big_endian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) break;
        if (type == "IHDR") {
            head.width = big_endian(bytes, at + 8);
            head.height = big_endian(bytes, at + 12);
            head.bit_depth = static_cast<uint8_t>(bytes[at + 16]);
            head.colour_type = static_cast<uint8_t>(bytes[at + 17]);
        } else if (type == "PLTE") {
            head.palette = bytes.substr(at + 8, length);
        } else if (type == "IDAT") {
            break;
        }
        at += 12 + length;
    }
    return head;
}

// The pixel bytes of a binary PGM or PPM of the given size.
std::string netpbm_pixels(const std::string& bytes, const std::string& magic, int w, int h) {
    const std::string header =
        magic + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    if (bytes.compare(0, header.size(), header) != 0) return "";
    return bytes.substr(header.size());
}

class RenderTest : public ::testing::Test {
  protected:
    fs::path out(const char* name) const { return folder / name; }
    test_support::ScratchFolder scratch{"zephlume-render-test"};
    const fs::path folder = scratch.path();
};

TEST_F(RenderTest, ThreePicturesThreeLinesThreeFiles) {
    const Result run =
        render("--seed 12345 --pictures 3 --size 64x48 --out " + out("pictures").string());
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (int n = 1; n <= 3; ++n) {
        const std::string& line = lines[n - 1];
        const fs::path png = out("pictures") / ("picture-00" + std::to_string(n) + ".png");
        if (line == "picture " + std::to_string(n) + ": abandoned") {
            EXPECT_FALSE(fs::exists(png));
            continue;
        }
        const std::string prefix = "picture " + std::to_string(n) + ": ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        // kind, norm_bailout, bailout, julia, program_length, then q and p
        // as complex numbers, colour_op_count and three arrays.
        int kind = -1;
        EXPECT_EQ(std::sscanf(line.c_str() + prefix.size(), "%d", &kind), 1) << line;
        EXPECT_TRUE(kind >= 0 && kind <= 9) << line;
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
        EXPECT_EQ(head.palette.size(), 256u * 3);
    }
    // The same seed makes the same pictures.
    const Result again =
        render("--seed 12345 --pictures 3 --size 64x48 --out " + out("again").string());
    EXPECT_EQ(again.out, run.out);
    for (const char* name : {"picture-001.png", "picture-002.png", "picture-003.png"}) {
        EXPECT_EQ(file_bytes(out("again") / name), file_bytes(out("pictures") / name)) << name;
    }
}

TEST_F(RenderTest, RawFilesAgreeWithThePng) {
    const Result run = render("--seed 7 --size 64x48 --raw --out " + folder.string());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(lines_of(run.out).size(), 1u);
    ASSERT_NE(run.out, "picture 1: abandoned\n");
    const PngHead head = png_head(file_bytes(out("picture-001.png")));
    const std::string slots = netpbm_pixels(file_bytes(out("picture-001.pgm")), "P5", 64, 48);
    const std::string rgb = netpbm_pixels(file_bytes(out("picture-001.ppm")), "P6", 64, 48);
    ASSERT_EQ(slots.size(), 64u * 48);
    ASSERT_EQ(rgb.size(), 64u * 48 * 3);
    ASSERT_EQ(head.palette.size(), 768u);
    // Each pixel shows the hardware colour of its slot.
    for (size_t i = 0; i < slots.size(); ++i) {
        const size_t slot = static_cast<uint8_t>(slots[i]);
        ASSERT_EQ(rgb.substr(3 * i, 3), head.palette.substr(3 * slot, 3)) << "pixel " << i;
    }
}

TEST_F(RenderTest, DisplayKindsGiveTheirForms) {
    const Result truecolour =
        render("--seed 7 --size 32x24 --display truecolour --raw --out " + out("tc").string());
    ASSERT_EQ(truecolour.status, 0);
    EXPECT_EQ(png_head(file_bytes(out("tc") / "picture-001.png")).colour_type, 2);  // RGB
    EXPECT_TRUE(fs::exists(out("tc") / "picture-001.ppm"));
    EXPECT_FALSE(fs::exists(out("tc") / "picture-001.pgm"));

    const Result vga16 =
        render("--seed 7 --size 32x24 --display vga16 --out " + out("16").string());
    ASSERT_EQ(vga16.status, 0);
    const PngHead head = png_head(file_bytes(out("16") / "picture-001.png"));
    EXPECT_EQ(head.colour_type, 3);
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
        const Result by_one = render(common + " --threads 1 --out " + one.string());
        const Result by_many = render(common + " --threads 4 --out " + many.string());
        ASSERT_EQ(by_one.status, 0);
        ASSERT_EQ(by_many.status, 0);
        EXPECT_EQ(by_many.out, by_one.out);
        for (const std::string& line : lines_of(by_one.out)) {
            int n = 0, kind = -1;
            if (std::sscanf(line.c_str(), "picture %d: %d", &n, &kind) == 2) kinds.push_back(kind);
        }
        int files = 0;
        for (const fs::directory_entry& file : fs::directory_iterator(one)) {
            const fs::path name = file.path().filename();
            EXPECT_EQ(file_bytes(many / name), file_bytes(file.path())) << display << " " << name;
            ++files;
        }
        EXPECT_GT(files, 10);
        EXPECT_EQ(files, static_cast<int>(std::distance(fs::directory_iterator(many),
                                                        fs::directory_iterator())));
    }
    for (int kind : {0, 5, 6, 7, 8, 9})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
}

TEST_F(RenderTest, NoPicturesNoLines) {
    const Result run = render("--seed 1 --pictures 0 --out " + folder.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

TEST_F(RenderTest, BadOptionsAreRefusedBeforeAnythingIsWritten) {
    for (const char* arguments :
         {"--size 0x5", "--size 64", "--size 64x48x2", "--display ega", "--pictures -1",
          "--pictures 1000", "--seed x", "--seed 99999999999", "--after", "--bogus", "-r5",
          "--threads 0", "--threads many"}) {
        const Result run = render(std::string(arguments) + " --out " + out("bad").string());
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
    }
    EXPECT_FALSE(fs::exists(out("bad")));
}

}  // namespace
