/*
 * Checks the trace log by what it leaves behind: text sent through report, trace_write_line or
 * trace_statement is read back from trace.txt in the directory TEMP names, with its CR LF endings.
 * Report kinds other than "trace" are checked through the recorded beeps and message boxes
 * instead. The switches trace_on and saver_window_exists gate statements, while report writes even
 * with tracing off. The later tests follow the file itself, from its path through renaming to a
 * numbered tr file to deletion.
 */
#include "foundation/trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/random.h"
#include "platform/kernel/host_env.h"
#include "platform/user/message_box.h"
#include "platform/win16.h"
#include "tests/foundation/trace_fixture.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using test_support::Trace;

namespace {

TEST_F(Trace, ReportAppendsLines) {
    report("trace", "%s = %d", "x", 5);
    // 4000000000 lies above 2147483647, so reading the 32-bit argument as signed would print a
    // negative number.
    report("trace", "%lu", static_cast<uint32_t>(4000000000u));
    EXPECT_EQ(read(), "x = 5\r\n4000000000\r\n");
    // An existing file is appended to, not replaced.
    make("trace.txt", "earlier\r\n");
    report("trace", "later");
    EXPECT_EQ(read(), "earlier\r\nlater\r\n");
}

TEST_F(Trace, ReportWritesWhetherOrNotTracingIsOn) {
    trace_on = false;
    report("trace", "written");
    EXPECT_EQ(read(), "written\r\n");
}

// The limit counts the text before the CR LF: 3000 and 2000 characters both shrink to 1024, while
// exactly 1024 pass whole.
TEST_F(Trace, LinesAreCutTo1024Characters) {
    std::string long_text(3000, 'a');
    report("trace", "%s", long_text.c_str());
    trace_write_line(std::string(2000, 'b'));
    trace_write_line(std::string(1024, 'c'));
    EXPECT_EQ(read(), std::string(1024, 'a') + "\r\n" + std::string(1024, 'b') + "\r\n" +
                          std::string(1024, 'c') + "\r\n");
}

TEST_F(Trace, FinishedLinesAreNeverFormats) {
    // Taken as a format, this text would make %s and %d read arguments that were not passed and %n
    // write through one.
    trace_write_line("100% %s %d %n");
    EXPECT_EQ(read(), "100% %s %d %n\r\n");
}

TEST_F(Trace, StatementsWriteOnlyWhileTracingWithASaverWindow) {
    struct Case {
        bool on, window, writes;
    } cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    // The writing case comes last because nothing deletes the file between cases; once it is
    // there, exists() could no longer show that a case stayed silent.
    for (const Case& c : cases) {
        trace_on = c.on;
        saver_window_exists = c.window;
        trace_statement("savewin", 413, "app.rand.seed()", 12345);
        EXPECT_EQ(exists("trace.txt"), c.writes) << c.on << c.window;
    }
    EXPECT_EQ(read(), "savewin line 413 : app.rand.seed() = 12345\r\n");
}

TEST_F(Trace, StatementValuesPrintThemselves) {
    trace_on = saver_window_exists = true;
    trace_statement("savewin2", 154, "prior_rand", Random(7));
    trace_statement("savewin", 945, "e->name", "log");
    trace_statement("savewin", 946, "e->arg1", 0.5);
    EXPECT_EQ(read(),
              "savewin2 line 154 : prior_rand = seed 7\r\n"
              "savewin line 945 : e->name = log\r\n"
              "savewin line 946 : e->arg1 = 0.5\r\n");
}

TEST_F(Trace, OtherKindsBeepAndShowAMessageBox) {
    report("error", "Out of %s", "memory");
    ASSERT_EQ(w16::beeps().size(), 1u);
    EXPECT_EQ(w16::beeps()[0], 0u);
    ASSERT_EQ(w16::message_box_calls().size(), 1u);
    const w16::MessageBoxCall& call = w16::message_box_calls()[0];
    EXPECT_EQ(call.owner, 0);
    EXPECT_EQ(call.text, "Out of memory");
    EXPECT_EQ(call.caption, "error");
    EXPECT_EQ(call.type, w16::MB_ICONINFORMATION);
    EXPECT_FALSE(exists("trace.txt"));
    // The comparison with "trace" is exact.
    report("Trace", "boxed");
    EXPECT_EQ(w16::message_box_calls().size(), 2u);
    EXPECT_FALSE(exists("trace.txt"));
}

TEST_F(Trace, PathFollowsTemp) {
    EXPECT_EQ(trace_file_path(), temp + "\\trace.txt");
    EXPECT_EQ(moved_trace_path(0), temp + "\\tr0.txt");
    EXPECT_EQ(moved_trace_path(12), temp + "\\tr12.txt");
}

TEST_F(Trace, TempOfAnyLength) {
    std::string deep = temp + "/" + std::string(100, 'd');
    fs::create_directory(deep);
    w16::set_env("TEMP", deep.c_str());
    report("trace", "deep");
    EXPECT_EQ(read(std::string(100, 'd') + "/trace.txt"), "deep\r\n");
}

TEST_F(Trace, TwoCrashedRunsLeaveNumberedFiles) {
    make("trace.txt", "run 1");
    // tr0.txt is free here; the second move finds it taken and goes on to tr1.txt, so both runs
    // survive.
    move_trace_aside();
    EXPECT_FALSE(exists("trace.txt"));
    make("trace.txt", "run 2");
    move_trace_aside();
    report("trace", "run 3");
    EXPECT_EQ(read("tr0.txt"), "run 1");
    EXPECT_EQ(read("tr1.txt"), "run 2");
    EXPECT_EQ(read(), "run 3\r\n");
}

TEST_F(Trace, MovingAsideTakesTheFirstFreeNumber) {
    make("tr0.txt", "0");
    make("tr2.txt", "2");
    // Number 1 is the gap between the two taken ones, so the search must stop there and not go on
    // past the highest.
    make("trace.txt", "new");
    move_trace_aside();
    EXPECT_EQ(read("tr1.txt"), "new");
    EXPECT_EQ(read("tr2.txt"), "2");
    // Without a trace file nothing moves.
    move_trace_aside();
    // With 0, 1 and 2 taken, a second move would have landed in tr3.txt.
    EXPECT_FALSE(exists("tr3.txt"));
}

TEST_F(Trace, DeleteRemovesOnlyTheTraceFile) {
    make("trace.txt", "x");
    make("tr0.txt", "0");
    delete_trace_file();
    EXPECT_FALSE(exists("trace.txt"));
    EXPECT_TRUE(exists("tr0.txt"));
    delete_trace_file();  // nothing there: no complaint
    EXPECT_TRUE(w16::message_box_calls().empty());
}

}  // namespace
