// The trace file on a POSIX host: owner-only, never through a link, and
// where it goes without TEMP (TMPDIR, else the XDG state folder).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/trace.h"
#include "platform/kernel/host_env.h"
#include "tests/foundation/trace_fixture.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using test_support::Trace;

namespace {

TEST_F(Trace, TheFileIsOwnerOnly) {
    report("trace", "x");
    struct stat st {};
    ASSERT_EQ(stat((temp + "/trace.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Trace, ALinkInItsPlaceIsIgnored) {
    fs::create_symlink(temp + "/elsewhere.txt", temp + "/trace.txt");
    report("trace", "lost");
    trace_write_line("lost");
    EXPECT_FALSE(exists("elsewhere.txt"));
}

// Without TEMP: TMPDIR, else the user's state folder, made owner-only;
// never the filesystem root.
TEST_F(Trace, WithoutTempTheFileGoesToTmpdirOrTheStateFolder) {
    test_support::ScopedEnv tmpdir{"TMPDIR", temp + "/tmp"};
    test_support::ScopedEnv state{"XDG_STATE_HOME", temp + "/state"};
    test_support::ScopedEnv home{"HOME", temp + "/home"};
    struct Case {
        const char* temp;    // nullptr: unset
        const char* tmpdir;  // nullptr: unset
        bool xdg_state;      // XDG_STATE_HOME set
        std::string folder;
    } cases[] = {
        {nullptr, "/tmp/x", true, "/tmp/x"},
        {"", "/tmp/x", true, "/tmp/x"},
        {"/", "\\", true, temp + "/state/zephlume"},
        {nullptr, nullptr, true, temp + "/state/zephlume"},
        {nullptr, nullptr, false, temp + "/home/.local/state/zephlume"},
    };
    for (const Case& c : cases) {
        c.temp ? w16::set_env("TEMP", c.temp) : w16::set_env("TEMP", nullptr);
        c.tmpdir ? w16::set_env("TMPDIR", c.tmpdir) : w16::set_env("TMPDIR", nullptr);
        c.xdg_state ? w16::set_env("XDG_STATE_HOME", (temp + "/state").c_str())
                    : w16::set_env("XDG_STATE_HOME", nullptr);
        EXPECT_EQ(trace_file_path(), c.folder + "\\trace.txt") << c.folder;
        EXPECT_EQ(moved_trace_path(3), c.folder + "\\tr3.txt") << c.folder;
        if (c.folder.rfind(temp, 0) == 0) {
            struct stat st {};
            ASSERT_EQ(stat(c.folder.c_str(), &st), 0) << c.folder;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.folder;
        }
    }
    // The state folder is where a trace line lands.
    w16::set_env("TEMP", nullptr);
    w16::set_env("TMPDIR", nullptr);
    w16::set_env("XDG_STATE_HOME", (temp + "/state").c_str());
    report("trace", "kept");
    EXPECT_EQ(read("state/zephlume/trace.txt"), "kept\r\n");
    // No folder at all: nothing is traced, and nothing goes to the root.
    w16::set_env("XDG_STATE_HOME", nullptr);
    w16::set_env("HOME", "/proc/no-such-home");
    EXPECT_EQ(trace_file_path(), "");
}

}  // namespace
