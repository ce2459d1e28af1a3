#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/harness.h"
#include "platform/user/instance_lock.h"
#include "platform/win16.h"
#include "tests/support/scratch.h"

namespace w16 {
namespace {

constexpr const char* kChildDir = "ZEPHLUME_TEST_LOCK_CHILD_DIR";

WNDCLASS saver_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = 1;
    wc.lpszClassName = "WindowsScreenSaverClass";
    return wc;
}

// Run only as the second process of the test below: it makes a saver
// window, says so on stdout and keeps the window until stdin closes.
TEST(InstanceLockChild, HoldsASaverWindow) {
    const char* dir = std::getenv(kChildDir);
    if (!dir) GTEST_SKIP() << "only run as the helper process";
    harness::use_lock_dir(dir);
    harness::start();
    WNDCLASS wc = saver_class();
    ASSERT_NE(RegisterClass(&wc), 0);
    ASSERT_NE(CreateWindowEx(0, "WindowsScreenSaverClass", "Zephlume ScreenSaver", WS_POPUP, 0, 0,
                             10, 10, 0, 0, 1, 0),
              0);
    ASSERT_EQ(write(1, "ready\n", 6), 6);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    harness::stop();
}

struct Child {
    pid_t pid = -1;
    int to_child = -1;
    int from_child = -1;
};

Child start_child(const std::string& dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        setenv(kChildDir, dir.c_str(), 1);
        execl("/proc/self/exe", "test_platform", "--gtest_filter=InstanceLockChild.*",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // Wait for "ready" (the gtest banner comes first).
    std::string text;
    char c;
    while (text.find("ready\n") == std::string::npos && read(out[0], &c, 1) == 1) text += c;
    return {pid, in[1], out[0]};
}

TEST(InstanceLock, ASecondProcessFindsTheFirstsWindowClass) {
    char pattern[] = "/tmp/zephlume-lock-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/locks";
    harness::use_lock_dir(dir);
    harness::start();
    EXPECT_EQ(FindWindow("WindowsScreenSaverClass", nullptr), 0);

    Child child = start_child(dir);
    ASSERT_GT(child.pid, 0);
    HWND found = FindWindow("WindowsScreenSaverClass", nullptr);
    EXPECT_NE(found, 0);
    EXPECT_FALSE(IsWindow(found));  // it is not a window of this process
    EXPECT_NE(FindWindow("windowsscreensaverclass", "Zephlume ScreenSaver"), 0);
    EXPECT_EQ(FindWindow("WindowsScreenSaverClass", "Another Title"), 0);
    EXPECT_EQ(FindWindow("SomeOtherClass", nullptr), 0);

    close(child.to_child);
    char c;
    while (read(child.from_child, &c, 1) == 1) {
    }
    close(child.from_child);
    int status = 0;
    waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The lock went with the process.
    EXPECT_EQ(FindWindow("WindowsScreenSaverClass", nullptr), 0);

    // Our own window is found as ours, and a child process would see it.
    WNDCLASS wc = saver_class();
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND mine = CreateWindowEx(0, "WindowsScreenSaverClass", "x", WS_POPUP, 0, 0, 1, 1, 0, 0, 1, 0);
    EXPECT_EQ(FindWindow("WindowsScreenSaverClass", nullptr), mine);
    harness::stop();
    harness::use_lock_dir("");
    std::string rm = "rm -rf " + std::string(pattern);
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

TEST(InstanceLock, OnlyAPrivateFolderHoldsLocks) {
    char pattern[] = "/tmp/zephlume-lock-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    const std::string open_dir = base + "/open";
    const std::string link = base + "/link";
    const std::string fine = base + "/fine";
    ASSERT_EQ(mkdir(open_dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(open_dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(fine.c_str(), 0700), 0);
    ASSERT_EQ(symlink(fine.c_str(), link.c_str()), 0);
    struct Case {
        std::string dir;
        bool usable;
    };
    for (const Case& c :
         {Case{open_dir, false}, Case{link, false}, Case{fine, true}, Case{base + "/new", true}}) {
        SCOPED_TRACE(c.dir);
        harness::use_lock_dir(c.dir);
        EXPECT_EQ(harness::lock_dir(), c.usable ? c.dir : std::string());
    }
    harness::use_lock_dir("");
    std::string rm = "rm -rf " + base;
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

// Savers started at the same moment: the claim is atomic, so exactly one
// of them gets the lock, whatever the order.
TEST(InstanceLock, OfClaimsMadeTogetherExactlyOneWins) {
    test_support::ScratchFolder scratch("zephlume-lock-test");
    const std::string dir = scratch.path() + "/locks";
    harness::use_lock_dir(dir);
    constexpr int children = 16;
    int go[2], results[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(done), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(done[1]);
            char c;
            while (read(go[0], &c, 1) > 0) {  // until the parent closes it: all at once
            }
            const char won =
                instance_lock_claim("WindowsScreenSaverClass", "Zephlume ScreenSaver") ? '1' : '0';
            if (write(results[1], &won, 1) != 1) _exit(2);
            while (read(done[0], &c, 1) > 0) {  // hold it until every child has tried
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    close(results[1]);
    close(done[0]);
    std::string answers;
    char c;
    while (answers.size() < children && read(results[0], &c, 1) == 1) answers += c;
    close(done[1]);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    close(results[0]);
    EXPECT_EQ(answers.size(), static_cast<size_t>(children));
    EXPECT_EQ(std::count(answers.begin(), answers.end(), '1'), 1) << answers;

    // The lock went with the winner's process.
    EXPECT_TRUE(instance_lock_claim("WindowsScreenSaverClass", "Zephlume ScreenSaver"));
    instance_lock_unclaim("WindowsScreenSaverClass");
    harness::use_lock_dir("");
}

// A lock folder that is a link, lets others in or belongs to another user
// is never used and never passed over silently: the next one is taken.
TEST(InstanceLock, FoldersThatAreNotPrivateArePassedOverAloud) {
    test_support::ScratchFolder scratch("zephlume-lock-test");
    const std::string base = scratch.path();
    const std::string open_dir = base + "/open", link = base + "/link", foreign = base + "/foreign",
                      fine = base + "/fine";
    ASSERT_EQ(mkdir(open_dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open_dir.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(fine.c_str(), 0700), 0);
    ASSERT_EQ(symlink(fine.c_str(), link.c_str()), 0);
    std::vector<std::string> candidates{open_dir, link};
    const bool root = geteuid() == 0;  // only root can give a folder away
    if (root) {
        ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        candidates.push_back(foreign);
    }
    candidates.push_back(fine);
    testing::internal::CaptureStderr();
    EXPECT_EQ(first_private_folder(candidates), fine);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(open_dir + " for the single-saver lock: others may use it"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(link + " for the single-saver lock: it is a symbolic link"),
              std::string::npos)
        << said;
    if (root) {
        EXPECT_NE(said.find(foreign + " for the single-saver lock: it belongs to another user"),
                  std::string::npos)
            << said;
    }
    // A missing one is made, owner-only.
    EXPECT_EQ(first_private_folder({base + "/new"}), base + "/new");
    struct stat st {};
    ASSERT_EQ(stat((base + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // None that will do.
    testing::internal::CaptureStderr();
    EXPECT_EQ(first_private_folder({open_dir}), "");
    testing::internal::GetCapturedStderr();
}

// Every spelling of one server names it alike, so that no spelling of
// DISPLAY starts a second saver on a screen; distinct servers stay
// distinct. (Addresses of documentation networks: nothing is looked up.)
TEST(InstanceLock, ADisplayNamesItsServer) {
    char own[256] = "";
    ASSERT_EQ(gethostname(own, sizeof own - 1), 0);
    const std::string this_machine = std::string(own) + ":41.0";
    struct Case {
        std::string display;
        const char* server;
    };
    const Case cases[] = {
        {":41", ":41"},
        {":041", ":41"},
        {":41.0", ":41"},
        {":41.2", ":41"},
        {"unix:41", ":41"},
        {"unix:41.0", ":41"},
        {"unix/:41", ":41"},
        {"local/:41", ":41"},
        {"unix/unix:41", ":41"},
        {"/tmp/.X11-unix/X41", ":41"},
        {"localhost:41", ":41"},
        {"LOCALHOST:041.1", ":41"},
        {"tcp/localhost:41", ":41"},
        {"127.0.0.1:41", ":41"},
        {"[::1]:41", ":41"},
        {this_machine, ":41"},
        {":4", ":4"},
        {":410", ":410"},
        {"192.0.2.7:3.1", "192.0.2.7:3"},
        {"tcp/192.0.2.7:03", "192.0.2.7:3"},
        {"[2001:db8::7]:3", "[2001:db8::7]:3"},
        {"/run/other/socket", "/run/other/socket"},
        {"no-number", "no-number"},
        {":x", ":x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(normalised_display(c.display), c.server);
    }
}

}  // namespace
}  // namespace w16
