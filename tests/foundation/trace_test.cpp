#include "foundation/trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/random.h"
#include "platform/user/message_box.h"
#include "platform/win16.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// TEMP points at a fresh folder for every case.
class Trace : public ::testing::Test {
  protected:
    void SetUp() override {
        trace_on = false;
        saver_window_exists = false;
        w16::reset_message_boxes();
    }
    void TearDown() override {
        trace_on = false;
        saver_window_exists = false;
    }
    std::string read(const std::string& name = "trace.txt") const {
        std::ifstream in(temp + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return fs::exists(temp + "/" + name); }
    void make(const std::string& name, const std::string& text) const {
        std::ofstream(temp + "/" + name, std::ios::binary) << text;
    }

    test_support::ScratchFolder scratch{"zl-trace"};
    test_support::ScopedEnv temp_env{"TEMP", scratch.path()};
    const std::string temp = scratch.path();
};

TEST_F(Trace, ReportAppendsOwnerOnlyLines) {
    report("trace", "%s = %d", "x", 5);
    report("trace", "%lu", static_cast<uint32_t>(4000000000u));
    EXPECT_EQ(read(), "x = 5\r\n4000000000\r\n");
    struct stat st {};
    ASSERT_EQ(stat((temp + "/trace.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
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

TEST_F(Trace, LinesAreCutTo1024Characters) {
    std::string long_text(3000, 'a');
    report("trace", "%s", long_text.c_str());
    trace_write_line(std::string(2000, 'b'));
    trace_write_line(std::string(1024, 'c'));
    EXPECT_EQ(read(), std::string(1024, 'a') + "\r\n" + std::string(1024, 'b') + "\r\n" +
                          std::string(1024, 'c') + "\r\n");
}

TEST_F(Trace, FinishedLinesAreNeverFormats) {
    trace_write_line("100% %s %d %n");
    EXPECT_EQ(read(), "100% %s %d %n\r\n");
}

TEST_F(Trace, StatementsWriteOnlyWhileTracingWithASaverWindow) {
    struct Case {
        bool on, window, writes;
    } cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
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

// Without TEMP: TMPDIR, else the user's state folder, made owner-only when
// a trace line is written and not before; never the filesystem root. TEMP
// or TMPDIR naming a file, a missing folder or one we may not write to
// counts as unset.
TEST_F(Trace, WithoutTempTheFileGoesToTmpdirOrTheStateFolder) {
    const std::string tmpdir_folder = temp + "/tmp";
    fs::create_directory(tmpdir_folder);
    make("a-file", "x");
    const std::string locked = temp + "/locked";
    fs::create_directory(locked);
    chmod(locked.c_str(), 0500);
    const bool root_writes_anyway = access(locked.c_str(), W_OK) == 0;  // running as root
    test_support::ScopedEnv tmpdir{"TMPDIR", tmpdir_folder};
    test_support::ScopedEnv state{"XDG_STATE_HOME", temp + "/state"};
    test_support::ScopedEnv home{"HOME", temp + "/home"};
    const std::string state_folder = temp + "/state/zephlume";
    struct Case {
        std::string temp;    // "-": unset
        std::string tmpdir;  // "-": unset
        bool xdg_state;      // XDG_STATE_HOME set
        std::string folder;
    } cases[] = {
        {"-", tmpdir_folder, true, tmpdir_folder},
        {"", tmpdir_folder, true, tmpdir_folder},
        {"/", "\\", true, state_folder},
        {"-", "-", true, state_folder},
        {"-", "-", false, temp + "/home/.local/state/zephlume"},
        {temp + "/a-file", tmpdir_folder, true, tmpdir_folder},
        {temp + "/missing", tmpdir_folder, true, tmpdir_folder},
        {temp + "/missing", temp + "/a-file", true, state_folder},
        {locked, tmpdir_folder, true, root_writes_anyway ? locked : tmpdir_folder},
    };
    for (const Case& c : cases) {
        c.temp != "-" ? setenv("TEMP", c.temp.c_str(), 1) : unsetenv("TEMP");
        c.tmpdir != "-" ? setenv("TMPDIR", c.tmpdir.c_str(), 1) : unsetenv("TMPDIR");
        c.xdg_state ? setenv("XDG_STATE_HOME", (temp + "/state").c_str(), 1)
                    : unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(trace_file_path(), c.folder + "\\trace.txt") << c.temp << " " << c.tmpdir;
        EXPECT_EQ(moved_trace_path(3), c.folder + "\\tr3.txt") << c.temp << " " << c.tmpdir;
        // Asking where the file goes, or deleting it, makes no folder.
        delete_trace_file();
        move_trace_aside();
        EXPECT_FALSE(fs::exists(temp + "/state")) << c.temp << " " << c.tmpdir;
        EXPECT_FALSE(fs::exists(temp + "/home")) << c.temp << " " << c.tmpdir;
    }
    // The state folder is made, owner-only, where the first trace line lands.
    unsetenv("TEMP");
    unsetenv("TMPDIR");
    setenv("XDG_STATE_HOME", (temp + "/state").c_str(), 1);
    report("trace", "kept");
    EXPECT_EQ(read("state/zephlume/trace.txt"), "kept\r\n");
    struct stat st {};
    ASSERT_EQ(stat(state_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No folder can be made: nothing is traced, and nothing goes to the root.
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "/proc/no-such-home", 1);
    report("trace", "lost");
    EXPECT_FALSE(fs::exists("/proc/no-such-home"));
    EXPECT_NE(trace_file_path(), "\\trace.txt");
    chmod(locked.c_str(), 0700);
}

TEST_F(Trace, TempOfAnyLength) {
    std::string deep = temp + "/" + std::string(100, 'd');
    fs::create_directory(deep);
    setenv("TEMP", deep.c_str(), 1);
    report("trace", "deep");
    EXPECT_EQ(read(std::string(100, 'd') + "/trace.txt"), "deep\r\n");
}

TEST_F(Trace, UnwritableTraceFileIsIgnored) {
    fs::create_symlink(temp + "/elsewhere.txt", temp + "/trace.txt");
    report("trace", "lost");
    trace_write_line("lost");
    EXPECT_FALSE(exists("elsewhere.txt"));
    // A missing TEMP folder falls back (here to a TMPDIR of the test's own).
    const std::string fallback = temp + "/fallback";
    fs::create_directory(fallback);
    test_support::ScopedEnv tmpdir{"TMPDIR", fallback};
    setenv("TEMP", (temp + "/no such folder").c_str(), 1);
    report("trace", "found");
    EXPECT_TRUE(w16::message_box_calls().empty());
    EXPECT_EQ(read("fallback/trace.txt"), "found\r\n");
}

TEST_F(Trace, TwoCrashedRunsLeaveNumberedFiles) {
    make("trace.txt", "run 1");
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
    make("trace.txt", "new");
    move_trace_aside();
    EXPECT_EQ(read("tr1.txt"), "new");
    EXPECT_EQ(read("tr2.txt"), "2");
    // Without a trace file nothing moves.
    move_trace_aside();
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
