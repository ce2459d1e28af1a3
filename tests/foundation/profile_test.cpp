/*
 * Checks that settings can be read, written and removed, through the profile calls and by
 * comparing the whole control.ini. The fixture points the configuration variable at a scratch
 * folder, and file() reads what the calls left there.
 */
#include "foundation/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/host_env.h"
#include "tests/support/host_lines.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

class ProgramProfile : public ::testing::Test {
  protected:
    std::string file() const {
        std::ifstream in(root + "/zephlume/control.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Members are built in this order and destroyed in reverse, so scratch must come before config
    // and root, which use its path.
    test_support::ScratchFolder scratch{"zl-settings"};
    test_support::ScopedEnv config{w16::config_home_variable(), scratch.path()};
    const std::string root = scratch.path();
};

TEST_F(ProgramProfile, KeysLiveInTheSaversSectionOfControlIni) {
    EXPECT_EQ(profile_read("hide mouse", "no", 4), "no");
    EXPECT_TRUE(profile_write("hide mouse", "yes"));
    EXPECT_TRUE(profile_write("trace", "yes"));
    EXPECT_EQ(file(),
              test_support::host_lines("[Screen Saver.Zephlume]\nhide mouse=yes\ntrace=yes\n"));
    char buffer[4];
    EXPECT_EQ(profile_read("hide mouse", "no", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "yes");
    EXPECT_TRUE(profile_remove("trace"));
    EXPECT_TRUE(profile_flush());
    EXPECT_EQ(file(), test_support::host_lines("[Screen Saver.Zephlume]\nhide mouse=yes\n"));
}

TEST_F(ProgramProfile, ValuesAreCutToTheCallersBuffer) {
    ASSERT_TRUE(profile_write("password", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // The size counts the terminator: 11 leaves room for 10 characters and 1 for none. The stored
    // value stays whole, as the last read shows.
    EXPECT_EQ(profile_read("password", "", 11), "ABCDEFGHIJ");
    EXPECT_EQ(profile_read("password", "", 1), "");
    EXPECT_EQ(profile_read("password", "", 0), "");
    EXPECT_FALSE(profile_write("password", nullptr));  // removing is profile_remove
    EXPECT_EQ(profile_read("password", "", 100), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace
