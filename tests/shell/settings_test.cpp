// Settings: the value rule of the yes/no keys and what load_options makes
// of the profile.
#include "shell/password.h"
#include "shell_fixture.h"

using namespace w16;
using shell_test::ShellTest;

namespace {

using SettingsTest = ShellTest;

// The whole value is compared, case included, so "Yes" and "yes1" are off, and so are an empty
// value and a key that is not in the profile.
TEST_F(SettingsTest, OnlyAnExactYesIsOn) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"yes", true}, {"Yes", false}, {"YES", false}, {"yes1", false},
                 {"y", false},  {"1", false},   {"no", false},  {"", false}};
    for (const auto& c : cases) {
        // Every round overwrites the same key, so option_on has to give the value stored last.
        profile_write(key_hide_mouse, c.value);
        EXPECT_EQ(option_on(key_hide_mouse), c.on) << '"' << c.value << '"';
    }
    EXPECT_FALSE(option_on("never written"));
}

TEST_F(SettingsTest, AnAbsentSectionGivesAllOffNoPasswordNoTracing) {
    start_saver();
    // SetUp makes an empty config folder, so these are the values without a profile. The flag and
    // the cursor itself are checked apart.
    EXPECT_FALSE(cursor_hidden);
    EXPECT_TRUE(harness::cursor_visible());
    EXPECT_FALSE(window->ignore_mouse);
    EXPECT_FALSE(window->stay_on_top);
    EXPECT_EQ(window->password.length(), 0u);
    EXPECT_FALSE(trace_on);
    EXPECT_EQ(std::string(window->version.chars()), "1.0.2.1");
}

TEST_F(SettingsTest, LoadOptionsAppliesTheProfile) {
    String stored("Pw");
    // The profile holds the password scrambled, so the test scrambles it with the key text before
    // storing it.
    stored.scramble(password_key_text);
    profile_write(key_hide_mouse, "yes");
    profile_write(key_ignore_mouse, "yes");
    profile_write(key_stay_on_top, "yes");
    profile_write(key_password, stored.chars());
    start_saver();
    EXPECT_TRUE(cursor_hidden);
    EXPECT_FALSE(harness::cursor_visible());
    EXPECT_TRUE(window->ignore_mouse);
    EXPECT_TRUE(window->stay_on_top);
    // Lowered, as every entry is, so that it can be matched.
    EXPECT_EQ(std::string(window->password.chars()), "pw");
    // Again with everything off: the cursor comes back at once.
    profile_write(key_hide_mouse, "Yes");
    profile_write(key_ignore_mouse, "no");
    profile_write(key_stay_on_top, "no");
    profile_write(key_password, "zz zz zz");  // does not unscramble
    // Called on a running window, so it has to clear what the first load set. A stored password
    // that does not unscramble counts as none.
    window->load_options();
    EXPECT_FALSE(cursor_hidden);
    EXPECT_TRUE(harness::cursor_visible());
    EXPECT_FALSE(window->ignore_mouse);
    EXPECT_FALSE(window->stay_on_top);
    EXPECT_EQ(window->password.length(), 0u);
}

TEST_F(SettingsTest, HiddenCursorFollowsActivationAndReturnsAtTheEnd) {
    profile_write(key_hide_mouse, "yes");
    start_saver();
    SendMessage(window->hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(harness::cursor_visible());
    SendMessage(window->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(harness::cursor_visible());
    key('A');
    ASSERT_TRUE(ended());
    // The window ends with the cursor hidden, so closing it has to bring the cursor back.
    close_saver();
    EXPECT_TRUE(harness::cursor_visible());
}

}  // namespace
