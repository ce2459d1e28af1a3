// The program entry and its choice of run mode.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/user/instance_lock.h"
#include "shell/command_line.h"
#include "shell/entry.h"
#include "shell/password.h"
#include "shell/window.h"
#include "shell_fixture.h"

using namespace w16;
using shell_test::ShellTest;

namespace {

struct ModeCase {
    const char* command_line;
    RunMode mode;
};

TEST(ModeOf, SwitchesAreCaseSensitiveSubstringsInTheirOrder) {
    const ModeCase cases[] = {
        {"/p", RunMode::preview},       {"/p 1234", RunMode::preview},
        {"/s /p", RunMode::preview},   // "/p" is tested first
        {"/a /s", RunMode::password},  // "/a" before "/s"
        {"/a", RunMode::password},      {"/s", RunMode::saver},
        {"-s", RunMode::saver},         {"/S", RunMode::saver},
        {"-S", RunMode::saver},         {"x/sy", RunMode::saver},  // inside another word
        {"-r42 -l /s", RunMode::saver}, {"/A", RunMode::options},  // upper-case /A is no switch
        {"/P", RunMode::options},       {"", RunMode::options},
        {"/c", RunMode::options},       {"/c:1234", RunMode::options},
        {"--help", RunMode::options},
    };
    for (const ModeCase& c : cases) {
        EXPECT_EQ(mode_of(c.command_line), c.mode) << '"' << c.command_line << '"';
    }
    EXPECT_EQ(mode_of(nullptr), RunMode::options);
}

TEST(SwitchValue, ReadsTheNumberRightBehindTheSwitch) {
    const struct {
        const char* line;
        const char* sw;
        int32_t value;
    } cases[] = {
        {"/s -r12345", "-r", 12345},
        {"/s -r 12345", "-r", 12345},  // leading blanks
        {"/s -r-77", "-r", -77},       // a sign
        {"/s -r+8", "-r", 8},
        {"/s -r", "-r", 0},  // no digits
        {"/s -rabc", "-r", 0},
        {"/s -r12x34", "-r", 12},  // stops at the first non-digit
        {"-t5 -t9", "-t", 5},      // the first occurrence
        {"/s", "-r", 0},           // no switch
        {"-r99999999999", "-r", INT32_MAX},
        {"-r-99999999999", "-r", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(switch_value(c.line, c.sw), c.value) << c.line;
    }
}

// "-r" also takes the unsigned form the picture header prints.
TEST(SwitchValue, SeedsTakeTheSignedAndTheUnsignedForm) {
    const struct {
        const char* line;
        int32_t seed;
    } cases[] = {
        {"/s -r-4711", -4711},
        {"/s -r4294962585", -4711},  // the header's form of -4711
        {"/s -r4294967295", -1},
        {"/s -r2147483648", INT32_MIN},
        {"/s -r2147483647", INT32_MAX},
        {"/s -r0", 0},
        {"/s -r4294967296", INT32_MAX},  // beyond both forms
        {"/s -r-99999999999", INT32_MIN},
        {"/s", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seed_switch_value(c.line), c.seed) << c.line;
    }
}

// Runs the entry point on a command line; every dialog it opens is ended
// with Cancel and its template name recorded.
class EntryTest : public ShellTest {
  protected:
    void SetUp() override {
        width = 640;
        height = 480;
        ShellTest::SetUp();
    }
    INT run(const char* command_line) {
        line = command_line;
        return program_entry(1, 0, line.c_str(), SW_SHOWNORMAL);
    }
    void cancel_next_dialog() {
        dialog_harness::when_idle([this](HWND dialog) {
            opened.push_back(dialog_harness::template_name(dialog));
            dialog_harness::click(dialog, IDCANCEL);
        });
    }
    std::vector<std::string> opened;
};

TEST_F(EntryTest, PreviewEndsAtOnce) {
    EXPECT_EQ(run("/p"), 0);
    EXPECT_EQ(run("/s /p"), 0);
    EXPECT_EQ(FindWindow(saver_window_class, nullptr), 0);
}

TEST_F(EntryTest, PasswordSwitchOpensOnlyTheChangeDialog) {
    cancel_next_dialog();
    EXPECT_EQ(run("/a /s"), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"SETUP_PASSWORD"});
    EXPECT_EQ(swin, nullptr);
}

TEST_F(EntryTest, AnythingElseOpensTheOptions) {
    for (const char* command_line : {"", "/c", "/A"}) {
        opened.clear();
        cancel_next_dialog();
        EXPECT_EQ(run(command_line), 0);
        EXPECT_EQ(opened, std::vector<std::string>{"REG_OPTIONS"}) << command_line;
    }
}

TEST_F(EntryTest, SaverRunsUntilInputThenEndsWithZero) {
    for (const char* command_line : {"-S", "x/sy"}) {
        // The key arrives once the saver window is there.
        harness::after_peeks(3, [] { harness::press('A'); });
        EXPECT_EQ(run(command_line), 0) << command_line;
        EXPECT_EQ(swin, nullptr);
        EXPECT_EQ(FindWindow(saver_window_class, nullptr), 0);
        delete screen.palette;
        screen.palette = nullptr;
    }
}

TEST_F(EntryTest, ASecondSaverEndsAtOnce) {
    // Any window of the standard class blocks every mode, the options too.
    WNDCLASS cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = saver_window_class;
    RegisterClass(&cls);
    const HWND other =
        CreateWindowEx(0, saver_window_class, "another saver", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, 0);
    ASSERT_NE(other, 0);
    for (const char* command_line : {"/s", "", "/a"}) {
        dialog_harness::arm();
        EXPECT_EQ(run(command_line), 0);
        EXPECT_EQ(swin, nullptr);
        EXPECT_TRUE(dialog_harness::stalls().empty());
    }
    DestroyWindow(other);
}

TEST_F(EntryTest, APreviousInstanceEndsAtOnce) {
    dialog_harness::arm();
    line = "/s";
    EXPECT_EQ(program_entry(1, 7, line.c_str(), SW_SHOWNORMAL), 0);
    EXPECT_EQ(swin, nullptr);
    EXPECT_EQ(app.prev_instance, 7);
    EXPECT_TRUE(dialog_harness::stalls().empty());
}

TEST_F(ShellTest, ReseedSwitchWithoutDigitsReseedsWithZero) {
    start_saver("/s -r");
    EXPECT_EQ(app.rand.seed(), 0);
    close_saver();
    start_saver("/s -r-4711");
    EXPECT_EQ(app.rand.seed(), -4711);
}

}  // namespace

// ------------------------------------------------------------ the program

namespace program {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        char pattern[] = "/tmp/zephlume-program-test-XXXXXX";
        path = mkdtemp(pattern);
        fs::create_directories(path / "run");
        fs::permissions(path / "run", fs::perms::owner_all);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The display name of a test's savers: one no other run uses, since the
// lock's place is the user's own, whatever the environment says.
std::string display_of(const Folder&) {
    static const std::string name = ":program-test-" + std::to_string(getpid());
    return name;
}

// The real executable on the headless display, with a home of its own.
std::string command(const Folder& f, const char* arguments) {
    const fs::path binary =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zephlume";
    return "env ZEPHLUME_BACKEND=headless ZEPHLUME_RESOLUTION=64x48 DISPLAY=" + display_of(f) +
           " XDG_RUNTIME_DIR=" + (f.path / "run").string() + " XDG_CONFIG_HOME=" + f.path.string() +
           " TEMP=" + f.path.string() + " " + binary.string() + " " + arguments;
}

int exit_status(const std::string& line) {
    // A program that should end at once but does not is stopped (124).
    const int status = std::system(("timeout 30 " + line + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, PreviewEndsAtOnceWithZero) {
    Folder f;
    EXPECT_EQ(exit_status(command(f, "/p")), 0);
    EXPECT_EQ(exit_status(command(f, "/s /p 1234")), 0);
}

TEST(Program, ASecondSaverOnTheMachineEndsAtOnce) {
    Folder f;
    const std::string display = display_of(f);
    // The programs take the default folder; a test run before this one in
    // the same process may have pointed this process's at its own.
    const std::string chosen_before = w16::instance_lock_dir();
    w16::set_instance_lock_dir("");
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const std::string line = "exec " + command(f, "/s") + " >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The first saver holds its lock once its window exists.
    const fs::path lock = fs::path(w16::instance_lock_dir()) /
                          ("windowsscreensaverclass%40%3a" + display.substr(1) + ".lock");
    for (int i = 0; i < 1000 && !fs::exists(lock); ++i) usleep(10000);
    EXPECT_TRUE(fs::exists(lock)) << lock;
    EXPECT_EQ(exit_status(command(f, "/s")), 0);
    // Neither another runtime folder nor another home lets a second one run.
    const std::string elsewhere = "XDG_RUNTIME_DIR=" + f.path.string() +
                                  " HOME=" + f.path.string() + " TMPDIR=" + f.path.string() + " ";
    EXPECT_EQ(exit_status("env " + elsewhere + command(f, "/s")), 0);
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    fs::remove(lock);
    w16::set_instance_lock_dir(chosen_before);
}

}  // namespace program
