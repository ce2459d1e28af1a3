// Remaking a traced picture: the trace's seed and prior_rand with "-r" and
// "-t" (and with zephlume-render) draw the same picture pixel for pixel;
// the generator searches of "-b" and "-t".
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "shell_fixture.h"

using namespace w16;
using shell_test::ShellTest;
namespace fs = std::filesystem;

namespace {

// The values of every trace line "... <expression> = <number>".
std::vector<int64_t> traced_values(const std::string& text, const std::string& expression) {
    std::vector<int64_t> values;
    const std::string mark = expression + " = ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        values.push_back(std::strtoll(text.c_str() + at + mark.size(), nullptr, 10));
    }
    return values;
}

class ReproduceTest : public ShellTest {
  protected:
    // The screen's slot numbers, row by row.
    std::vector<uint8_t> slots() const {
        std::vector<uint8_t> s;
        for (INT y = 0; y < shell_test::screen_h; ++y)
            for (INT x = 0; x < shell_test::screen_w; ++x) s.push_back(harness::slot_at(x, y));
        return s;
    }
    // The screen is never cleared between pictures; to compare one picture
    // with another the screen starts black for each.
    void clear_screen() {
        for (INT y = 0; y < shell_test::screen_h; ++y)
            for (INT x = 0; x < shell_test::screen_w; ++x) screen_write_raw(x, y, 0);
    }
};

TEST_F(ReproduceTest, TheThirdTracedPictureIsMadeAgainFromSeedAndPriorRand) {
    // A traced run seeded from the clock; "-d" keeps the whole record.
    start_saver("/s -l -d");
    run_paints(1);                // picture 1
    ASSERT_TRUE(next_picture());  // picture 2
    clear_screen();
    ASSERT_TRUE(next_picture());  // picture 3
    const std::vector<uint8_t> third = slots();
    const std::string trace = trace_text();
    const std::vector<int64_t> seeds = traced_values(trace, "savewin line 413 : app.rand.seed()");
    const std::vector<int64_t> priors = traced_values(trace, "savewin2 line 154 : prior_rand");
    ASSERT_EQ(seeds.size(), 1u) << trace;
    ASSERT_EQ(priors.size(), 3u) << trace;
    close_saver();
    trace_on = false;

    // "-r" with the seed and "-t" with the third prior_rand.
    const std::string remake =
        "/s -r" + std::to_string(seeds[0]) + " -t" + std::to_string(priors[2]);
    start_saver(remake.c_str());
    EXPECT_TRUE(t_search_done);
    clear_screen();
    run_paints(1);
    EXPECT_EQ(slots(), third);
    close_saver();

    // zephlume-render with --seed and --after.
    const fs::path renderer =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zephlume-render";
    const std::string command = renderer.string() + " --seed " + std::to_string(seeds[0]) +
                                " --after " + std::to_string(priors[2]) +
                                " --size 64x48 --raw --out " + (folder / "render").string() +
                                " >/dev/null 2>&1";
    const int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream pgm(folder / "render" / "picture-001.pgm", std::ios::binary);
    std::string header;
    std::getline(pgm, header);
    EXPECT_EQ(header, "P5");
    std::getline(pgm, header);
    EXPECT_EQ(header, "64 48");
    std::getline(pgm, header);
    std::vector<uint8_t> rendered(third.size());
    pgm.read(reinterpret_cast<char*>(rendered.data()),
             static_cast<std::streamsize>(rendered.size()));
    EXPECT_EQ(rendered, third);
}

TEST_F(ReproduceTest, SearchForBStopsRightAfterTheValue) {
    // The palette's draws come first; the ten-thousandth value is past them.
    Random sequence(5);
    int32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = sequence.next();
    const int32_t following = sequence.next();
    const std::string command_line = "/s -l -r5 -b" + std::to_string(value);
    start_saver(command_line.c_str());
    // The first picture still draws its own prior_rand: the value after it.
    EXPECT_EQ(traced_values(trace_text(), "prior_rand"), std::vector<int64_t>{following});
}

TEST_F(ReproduceTest, SearchForAValueNeverDrawnEndsOnInputAndActsOnceOnly) {
    // The key arrives while the search runs; it is no command and ends nothing.
    harness::after_peeks(5000, [] { harness::press(VK_LEFT); });
    start_saver("/s -l -t-1");
    EXPECT_TRUE(t_search_done);
    EXPECT_TRUE(traced_values(trace_text(), "prior_rand").empty());
    pump_input();
    ASSERT_TRUE(next_picture());
    // Later pictures draw prior_rand as usual.
    EXPECT_EQ(traced_values(trace_text(), "prior_rand").size(), 1u);
    EXPECT_FALSE(ended());
}

}  // namespace
