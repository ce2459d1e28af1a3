// The trace of a saver run: what it records per picture, the life of the
// trace file, and the faults that keep it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include "colour/surface.h"
#include "engine/mandel2.h"
#include "foundation/complex.h"
#include "foundation/date.h"
#include "shell/entry.h"
#include "shell_fixture.h"
#include "tests/support/overflow_picture.h"

using namespace w16;
using shell_test::ShellTest;
namespace fs = std::filesystem;

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

using TraceTest = ShellTest;

TEST_F(TraceTest, EachNewPictureClearsTheFileAndWritesItsRecord) {
    start_saver("/s -l");
    ASSERT_TRUE(trace_on);
    EXPECT_NE(trace_text().find("savewin line 413 : app.rand.seed() = "), std::string::npos);
    // The virtual clock moves two minutes on, and the first picture is then
    // held for one more.
    harness::advance(2 * 1092 + 10);
    ASSERT_TRUE(next_picture());
    const std::string text = trace_text();
    // The header: date and time, version, "16b", the seed, the screen, the
    // palette's size and depth.
    const std::string header = text.substr(0, text.find("\r\n"));
    const size_t date_end = header.find(", ");
    ASSERT_NE(date_end, std::string::npos) << header;
    EXPECT_NE(ft_Date(header.substr(0, date_end).c_str()).days, 0.0) << header;
    char seed[16] = "";
    char rest[64] = "";
    EXPECT_EQ(
        std::sscanf(header.c_str() + date_end, ", 1.0.2.1, 16b, %15[0-9], %63[^\n]", seed, rest), 2)
        << header;
    EXPECT_STREQ(rest, "64 x 48, 236, 8") << header;
    EXPECT_EQ(text.find("line 413"), std::string::npos);
    EXPECT_EQ(count_of(text, "savewin2 line 154 : prior_rand = "), 1);
    EXPECT_NE(text.find("savewin2 line 161 : dur = 3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("savewin2 line 168 : swin->no_msg() << \"\\r\\n\" << *current_saver = "
                        "1\r\n s 1 gdi "),
              std::string::npos)
        << text;
    // The developer's colour skews are not there outside developer mode.
    EXPECT_EQ(text.find("rgb "), std::string::npos);
}

struct KeepCase {
    const char* name;
    const char* command_line;
    const char* keys;
};

void PrintTo(const KeepCase& c, std::ostream* out) {
    *out << c.name;
}

class TraceKept : public ShellTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(TraceKept, AcrossNewPictures) {
    start_saver(GetParam().command_line);
    chars(GetParam().keys);
    ASSERT_TRUE(next_picture());
    const std::string text = trace_text();
    EXPECT_NE(text.find("savewin line 413 : app.rand.seed() = "), std::string::npos);
    EXPECT_EQ(count_of(text, "prior_rand = "), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, TraceKept,
                         ::testing::Values(KeepCase{"KeyD", "/s -l", "D"},
                                           KeepCase{"SwitchD", "/s -l -d", ""},
                                           KeepCase{"Pause", "/s -l", "p"}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TraceTest, CrashedRunsAreMovedAsideAndANormalEndDeletesTheFile) {
    write_file(trace_path(), "first crash\r\n");
    start_saver("/s -l");
    close_saver();
    EXPECT_FALSE(trace_exists());
    write_file(trace_path(), "second crash\r\n");
    start_saver("/s -l");
    key('A');
    ASSERT_TRUE(ended());
    close_saver();
    EXPECT_FALSE(trace_exists());
    std::ifstream tr0(folder / "temp" / "tr0.txt");
    std::ifstream tr1(folder / "temp" / "tr1.txt");
    std::string first, second;
    std::getline(tr0, first);
    std::getline(tr1, second);
    EXPECT_EQ(first, "first crash\r");
    EXPECT_EQ(second, "second crash\r");
}

TEST_F(TraceTest, DeveloperModeNeitherMovesNorDeletesAndTracesTheSkews) {
    setenv("QZ", "", 1);
    write_file(trace_path(), "earlier\r\n");
    start_saver("/s -l");
    EXPECT_TRUE(swin->engine.dev_mode);
    EXPECT_FALSE(fs::exists(folder / "temp" / "tr0.txt"));
    ASSERT_TRUE(next_picture());
    const std::string text = trace_text();
    const size_t rgb = text.find("\r\nrgb ");
    ASSERT_NE(rgb, std::string::npos) << text;
    int skews[3] = {0, 0, 0};
    EXPECT_EQ(
        std::sscanf(text.c_str() + rgb, "\r\nrgb %d %d %d\r\n", &skews[0], &skews[1], &skews[2]),
        3);
    for (int skew : skews) EXPECT_TRUE(skew == -2 || skew == -1 || skew == 1) << skew;
    close_saver();
    EXPECT_TRUE(trace_exists());
    // "-x" cancels it.
    start_saver("/s -x");
    EXPECT_FALSE(swin->engine.dev_mode);
}

TEST_F(TraceTest, WithoutTracingNothingIsWritten) {
    start_saver();
    ASSERT_TRUE(next_picture());
    EXPECT_FALSE(trace_exists());
}

// The savers a screen owner starts for its other monitors leave the one
// trace file to it, and start from seeds of their own.
TEST_F(TraceTest, OnlyTheScreenOwnerTracesAndEachMonitorHasItsSeed) {
    start_saver("/s -l -r4711");
    EXPECT_TRUE(trace_on);
    EXPECT_EQ(app.rand.seed(), 4711);
    close_saver();
    saver_monitor = 2;
    start_saver("/s -l -r4711");
    const bool follower_traces = trace_on;
    const int32_t follower_seed = app.rand.seed();
    saver_monitor = 0;
    EXPECT_FALSE(follower_traces);
    EXPECT_EQ(follower_seed, seed_for_monitor(4711, 2));
}

// A copy in a host's window that is not the first monitor's mixes its
// window into the seed, after -r, and still traces (it owns its trace).
TEST_F(TraceTest, ACopyInAnotherHostWindowHasASeedOfItsOwnWithR) {
    saver_copy = 0x400001;
    start_saver("/s -l -r4711");
    const bool copy_traces = trace_on;
    const int32_t copy_seed = app.rand.seed();
    close_saver();
    saver_copy = 0;
    EXPECT_TRUE(copy_traces);
    EXPECT_EQ(copy_seed, mix_into_seed(4711, 0x400001));
    EXPECT_NE(copy_seed, 4711);
    start_saver("/s -l -r4711");
    EXPECT_EQ(app.rand.seed(), 4711);
}

// ------------------------------------------------------------ faults

TEST_F(TraceTest, AMathsErrorIsTracedKeepsTheFileAndBeepsOncePerPicture) {
    start_saver("/s -l");
    EXPECT_EQ(maths::exp(1000.0), 0.0);
    EXPECT_EQ(maths::log(-1.0), 0.0);
    const std::string text = trace_text();
    EXPECT_EQ(count_of(text, "Error caught by matherr\r\n"), 2);
    EXPECT_NE(text.find("Error caught by matherr\r\nsavewin line 944 : e->type = 3\r\n"
                        "savewin line 945 : e->name = exp\r\n"
                        "savewin line 946 : e->arg1 = 1000\r\n"
                        "savewin line 947 : e->arg2 = 0\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("e->type = 1\r\nsavewin line 945 : e->name = log\r\n"), std::string::npos);
    EXPECT_TRUE(window->keep_trace);
    EXPECT_EQ(harness::beep_log().size(), 1u);
    // The saver goes on; the next picture may beep again.
    EXPECT_FALSE(ended());
    ASSERT_TRUE(next_picture());
    maths::exp(1000.0);
    EXPECT_EQ(harness::beep_log().size(), 2u);
    close_saver();
    EXPECT_TRUE(trace_exists());
}

// Pixels whose orbits meet maths errors, computed first by the drawing's
// workers: the drawing thread computes them again, so the trace gets the
// same lines in the same order as on one thread, and one beep.
TEST_F(TraceTest, MathsErrorsMetByWorkersAreTracedAsOnOneThread) {
    std::string traced[2];
    for (int run = 0; run < 2; ++run) {
        const int threads = run == 0 ? 1 : 4;
        if (run == 1) {
            TearDown();
            SetUp();
        }
        start_saver("/s -l");
        window->engine.threads = threads;
        // c ^ z with c = -99 - 0.5i over z from 80 + 80i to 99 + 99i: exp
        // overflows where Re(z log c) passes 709.
        auto* m = static_cast<Mandel*>(window->current_saver);
        test_support::make_overflowing_picture(*m);
        if (threads > 1) {
            // Steps that find a message waiting start the workers and draw
            // nothing; they then compute every row before the drawing starts.
            saver_host.probe = [] { return false; };
            DrawSurface surface(GetDC(0));
            for (int i = 1; i < threads; ++i) m->step(surface);
            saver_host.probe = nullptr;
            while (m->rows_computed_ahead() < shell_test::screen_h) std::this_thread::yield();
        }
        for (int paints = 0; paints < 100 && !m->finished; ++paints) run_paints(1);
        ASSERT_TRUE(m->finished);
        if (threads > 1) {
            EXPECT_GT(m->pixels_from_workers, 0u);
            EXPECT_LT(m->pixels_from_workers,
                      uint32_t(shell_test::screen_w * shell_test::screen_h));
        }
        // What the drawing traced (the lines before it hold the free memory).
        const std::string text = trace_text();
        traced[run] = text.substr(std::min(text.size(), text.find("Error caught by matherr")));
        EXPECT_GT(count_of(traced[run], "Error caught by matherr\r\n"), 1);
        EXPECT_EQ(harness::beep_log().size(), 1u);
        EXPECT_TRUE(window->keep_trace);
    }
    EXPECT_EQ(traced[1], traced[0]);
}

TEST_F(TraceTest, AMathsErrorWithoutTracingOnlyBeeps) {
    start_saver();
    EXPECT_EQ(maths::exp(1000.0), 0.0);
    EXPECT_FALSE(window->keep_trace);
    EXPECT_FALSE(trace_exists());
    EXPECT_EQ(harness::beep_log().size(), 1u);
}

bool not_a_clean_exit(int status) {
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(TraceTest, BadMemoryAccessOrArithmeticSignalEndsWithAFaultCodeAndKeepsTheTrace) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int signal_number : {SIGSEGV, SIGFPE}) {
        std::error_code ec;
        fs::remove(trace_path(), ec);
        EXPECT_EXIT(
            {
                start_saver("/s -l");
                std::raise(signal_number);
            },
            ::testing::ExitedWithCode(fault_exit_code), "ended on a fault");
        const std::string text = trace_text();
        EXPECT_NE(text.find("app.rand.seed()"), std::string::npos);
        EXPECT_NE(text.find("Error caught by signal\r\n"), std::string::npos) << text;
    }
}

TEST_F(TraceTest, DeveloperModeInstallsNoSignalHandler) {
    GTEST_FLAG_SET(death_test_style, "fast");
    setenv("QZ", "1", 1);
    EXPECT_EXIT(
        {
            start_saver("/s -l");
            std::raise(SIGFPE);
        },
        not_a_clean_exit, "");
    EXPECT_EQ(trace_text().find("Error caught by signal"), std::string::npos);
}

}  // namespace
