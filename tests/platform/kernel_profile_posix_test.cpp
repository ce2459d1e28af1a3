// The private-profile service on a POSIX host: owner-only files and
// folders, permissions kept or refused, symbolic links written through, and
// the XDG rules for the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tests/platform/profile_fixture.h"

namespace fs = std::filesystem;
using namespace w16;
using test_support::Profile;

namespace {

const char* const section = "Screen Saver.Zephlume";

TEST_F(Profile, WriteCreatesOwnerOnlyFileAndFolder) {
    EXPECT_TRUE(put(section, "hide mouse", "yes"));
    EXPECT_EQ(mode(), 0600u);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Profile, ExistingModeIsKeptUnlessOthersMayRead) {
    struct Case {
        mode_t before, after;
    } cases[] = {{0600, 0600}, {0644, 0600}, {0640, 0600},
                 {0604, 0600}, {0620, 0620}, {0700, 0700}};
    for (const Case& c : cases) {
        write_file("[s]\nk=1\n", c.before);
        EXPECT_TRUE(put("s", "k", "2"));
        EXPECT_EQ(mode(), c.after) << std::oct << c.before;
    }
}

// A control.ini that is a symbolic link (a dotfiles folder) is updated
// where the link points, through a chain of links too, and stays a link;
// a link to a file not there yet makes that file.
TEST_F(Profile, ALinkIsWrittenThroughAndStaysALink) {
    const std::string dotfiles = root + "/dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(folder);
    const std::string target = dotfiles + "/control.ini";
    { std::ofstream(target) << "[Screen Saver.Zephlume]\nhide mouse=no\n"; }
    chmod(target.c_str(), 0600);
    const std::string middle = dotfiles + "/middle.ini";
    fs::create_symlink("control.ini", middle);  // relative, in its own folder
    fs::create_symlink(middle, path);
    EXPECT_TRUE(put(section, "hide mouse", "yes"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(middle));
    EXPECT_EQ(get(section, "hide mouse", "no"), "yes");
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Screen Saver.Zephlume]\nhide mouse=yes\n");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});

    fs::remove(target);
    EXPECT_TRUE(put(section, "trace", "yes"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(get(section, "trace", "no"), "yes");
    // A loop of links cannot be written.
    fs::remove(middle);
    fs::create_symlink(path, middle);
    fs::remove(path);
    fs::create_symlink(middle, path);
    EXPECT_FALSE(put(section, "trace", "no"));
}

TEST_F(Profile, WithoutXdgConfigHomeTheFileIsUnderHome) {
    const char* old_home = getenv("HOME");
    std::string saved_home = old_home ? old_home : "";
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", root.c_str(), 1);
    EXPECT_TRUE(put(section, "trace", "yes"));
    EXPECT_TRUE(fs::exists(root + "/.config/zephlume/control.ini"));
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

// Runs `body` as a user without special rights: as root in a child process
// that has given its rights up, otherwise here. Returns what body returns.
int as_plain_user(const std::string& root, const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    const uid_t nobody = 65534;
    fs::path p(root);
    // 101: the files could not be handed to that user.
    for (const auto& e : fs::recursive_directory_iterator(p))
        if (lchown(e.path().c_str(), nobody, nobody) != 0) return 101;
    if (lchown(root.c_str(), nobody, nobody) != 0) return 101;
    pid_t child = fork();
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(Profile, NoPermissionMeansDefaultsAndSilentFailure) {
    const std::string valid = "[Screen Saver.Zephlume]\nhide mouse=yes\n";
    write_file(valid);
    std::string file = path;
    std::string dir = folder;
    // Read-only folder: the file stays readable, a write fails and leaves it.
    chmod(dir.c_str(), 0500);
    int result = as_plain_user(root, [&] {
        char b[16];
        GetPrivateProfileString(section, "hide mouse", "no", b, sizeof b, "control.ini");
        if (std::string(b) != "yes") return 1;
        if (WritePrivateProfileString(section, "hide mouse", "no", "control.ini")) return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(content(), valid);
    // Unreadable file: defaults, and a write must not replace what it holds.
    chmod(dir.c_str(), 0700);
    chmod(file.c_str(), 0200);
    result = as_plain_user(root, [&] {
        char b[16];
        GetPrivateProfileString(section, "hide mouse", "no", b, sizeof b, "control.ini");
        if (std::string(b) != "no") return 1;
        if (WritePrivateProfileString(section, "trace", "yes", "control.ini")) return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
    // Read-only file.
    chmod(file.c_str(), 0400);
    result = as_plain_user(root, [&] {
        return WritePrivateProfileString(section, "trace", "yes", "control.ini") ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    chmod(file.c_str(), 0600);
    EXPECT_EQ(content(), valid);
}

}  // namespace
