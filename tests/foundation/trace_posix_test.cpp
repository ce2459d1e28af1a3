// The trace file on a POSIX host: owner-only, never through a link, and
// where it goes without TEMP (TMPDIR, else the XDG state folder).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

// A TEMP naming a missing folder counts as unset: the file goes where it
// would go without TEMP (here a TMPDIR of the test's own), and nobody is
// asked anything.
TEST_F(Trace, AMissingTempFolderFallsBack) {
    const std::string fallback = temp + "/fallback";
    fs::create_directory(fallback);
    test_support::ScopedEnv tmpdir{"TMPDIR", fallback};
    setenv("TEMP", (temp + "/no such folder").c_str(), 1);
    report("trace", "found");
    EXPECT_TRUE(w16::message_box_calls().empty());
    EXPECT_EQ(read("fallback/trace.txt"), "found\r\n");
}

}  // namespace
