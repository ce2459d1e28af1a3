// The options dialog, alone (configuration mode) and over a running saver.
#include "resources/ids.h"
#include "shell/options_dialog.h"
#include "shell/password.h"
#include "shell_fixture.h"

using namespace w16;
using namespace res;
using shell_test::ShellTest;

namespace {

// Drives the modal options dialog from inside: handlers queued with when_idle before the dialog
// opens click its controls, and nested ones carry on at later idles until OK or Cancel closes it.
// The dialog call then returns 1 after a save or 0 after Cancel, and the checks that follow read
// the profile. Two tests open the dialog with a key over a running saver instead, and there the
// window's live state is compared as well.
class OptionsTest : public ShellTest {
  protected:
    void SetUp() override {
        // Set before the base SetUp runs, so that it already sees this size.
        width = 640;
        height = 480;
        ShellTest::SetUp();
    }
    // Reads the style from the window itself, not the stay_on_top option, so it shows what was
    // really applied.
    bool topmost() const { return (GetWindowLong(window->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
    std::string value(const char* key) { return profile_read(key, "<none>", 2048); }
};

TEST_F(OptionsTest, ShowsExactYesAsTickedAndSavesYesOrNo) {
    profile_write(key_hide_mouse, "yes");
    // Only the exact "yes" ticks a box. "Yes" shows as unticked, and because saving writes the
    // state of the boxes it comes back as "no".
    profile_write(key_ignore_mouse, "Yes");
    const INT result = [&] {
        dialog_harness::when_idle([](HWND d) {
            char caption[128];
            GetWindowText(d, caption, sizeof caption);
            EXPECT_STREQ(caption, "Zephlume ScreenSaver Version 1.0.2.1");
            EXPECT_TRUE(dialog_harness::checked(d, id_hide_mouse));
            EXPECT_FALSE(dialog_harness::checked(d, id_ignore_mouse));
            EXPECT_FALSE(dialog_harness::checked(d, id_stay_on_top));
            // Windows 3.10: the way to the password is there.
            EXPECT_TRUE(dialog_harness::visible(d, id_password_button));
            EXPECT_TRUE(dialog_harness::enabled(d, id_password_button));
            dialog_harness::click(d, id_stay_on_top);
            // OK waits for the next idle, when the tick has been handled.
            dialog_harness::when_idle([](HWND d) { dialog_harness::click(d, IDOK); });
        });
        return run_options_dialog(0);
    }();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(value(key_hide_mouse), "yes");
    EXPECT_EQ(value(key_ignore_mouse), "no");
    EXPECT_EQ(value(key_stay_on_top), "yes");
}

TEST_F(OptionsTest, CancelWritesNothing) {
    // Neither yes nor no, so any save would replace it and show up in the comparison of the file's
    // text.
    profile_write(key_ignore_mouse, "maybe");
    const std::string before = ini_text();
    dialog_harness::when_idle([](HWND d) {
        dialog_harness::click(d, id_hide_mouse);
        dialog_harness::click(d, id_ignore_mouse);
        dialog_harness::when_idle([](HWND d) { dialog_harness::click(d, IDCANCEL); });
    });
    EXPECT_EQ(run_options_dialog(0), 0);
    EXPECT_EQ(ini_text(), before);
}

// Options that cannot be written are never reported as saved: a message
// says so and the dialog stays open.
TEST_F(OptionsTest, SaveThatCannotWriteSaysSoAndStaysOpen) {
    make_profile_unwritable();
    const std::string before = ini_text();
    dialog_harness::when_idle([](HWND d) {
        dialog_harness::click(d, id_hide_mouse);
        // The answer has to be ready before OK is clicked, because the failed save opens the
        // message box.
        script_message_box_result(IDOK);
        dialog_harness::click(d, IDOK);
        dialog_harness::when_idle([](HWND d) {
            // The tick survives the failed save, so the user's choices are not lost.
            EXPECT_TRUE(dialog_harness::checked(d, id_hide_mouse));
            dialog_harness::click(d, IDCANCEL);
        });
    });
    EXPECT_EQ(run_options_dialog(0), 0);
    // Stops here on a wrong count, since the next lines index the first entry.
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    EXPECT_EQ(harness::message_boxes()[0].text, "Options could not be saved");
    EXPECT_EQ(harness::message_boxes()[0].type, MB_ICONSTOP);
    EXPECT_EQ(ini_text(), before);
}

// The password dialog writes on its own OK, so cancelling the options dialog afterwards does not
// take the password back.
TEST_F(OptionsTest, APasswordSetFromItStaysAfterCancel) {
    dialog_harness::when_idle([](HWND d) {
        dialog_harness::click(d, id_password_button);
        dialog_harness::when_idle([](HWND d) {
            EXPECT_EQ(dialog_harness::template_name(d), "SETUP_PASSWORD");
            dialog_harness::click(d, id_protected);
            dialog_harness::when_idle([](HWND d) {
                // The two entries differ only in case, which counts as a match; the lowered form
                // is stored.
                dialog_harness::set_text(d, id_new_password, "Kept");
                dialog_harness::set_text(d, id_retype_password, "kept");
                dialog_harness::click(d, IDOK);
                dialog_harness::when_idle([](HWND d) {
                    // Back in the options dialog, which stayed open.
                    EXPECT_EQ(dialog_harness::template_name(d), "REG_OPTIONS");
                    dialog_harness::click(d, IDCANCEL);
                });
            });
        });
    });
    EXPECT_EQ(run_options_dialog(0), 0);
    EXPECT_EQ(std::string(stored_password(256).chars()), "kept");
}

TEST_F(OptionsTest, SaveOverTheRunningSaverAppliesTheOptionsToANewPicture) {
    profile_write(key_stay_on_top, "yes");
    profile_write(key_hide_mouse, "yes");
    start_saver();
    window->set_topmost(window->stay_on_top);
    // Without this starting state, the checks made while the dialog is open would prove nothing.
    ASSERT_TRUE(topmost());
    ASSERT_FALSE(harness::cursor_visible());
    const int32_t first = saver_seed();
    dialog_harness::when_idle([this](HWND d) {
        EXPECT_EQ(dialog_harness::template_name(d), "REG_OPTIONS");
        // While the dialog is open the saver pauses, gives up its topmost place and shows the
        // cursor, so the dialog can be seen and used.
        EXPECT_FALSE(window->drawing_enabled);
        EXPECT_TRUE(dialog_open);
        EXPECT_FALSE(topmost());
        EXPECT_TRUE(harness::cursor_visible());
        // Ignore mouse goes from unset to on and hide mouse from on to off; stay on top is left
        // ticked, so topmost must return after the save.
        dialog_harness::click(d, id_ignore_mouse);
        dialog_harness::click(d, id_hide_mouse);
        dialog_harness::when_idle([](HWND d) { dialog_harness::click(d, IDOK); });
    });
    chars("s");
    EXPECT_FALSE(ended());
    EXPECT_TRUE(window->ignore_mouse);
    EXPECT_FALSE(cursor_hidden);
    EXPECT_TRUE(harness::cursor_visible());
    EXPECT_TRUE(topmost());
    EXPECT_TRUE(window->drawing_enabled);
    EXPECT_FALSE(dialog_open);
    // The save ends the current picture, so the next paint starts another with a new seed.
    EXPECT_TRUE(window->current_saver->finished);
    run_paints(1);
    EXPECT_NE(saver_seed(), first);
}

TEST_F(OptionsTest, CancelOverTheRunningSaverKeepsItsOptionsAndPassword) {
    // The profile holds the scrambled form; the plain word would fail to unscramble and count as
    // no password.
    profile_write(key_password,
                  [] {
                      String s("old");
                      s.scramble(password_key_text);
                      return std::string(s.chars());
                  }()
                      .c_str());
    start_saver();
    ASSERT_EQ(std::string(window->password.chars()), "old");
    dialog_harness::when_idle([](HWND d) {
        // The password changes in the file at once ...
        dialog_harness::click(d, id_password_button);
        dialog_harness::when_idle([](HWND d) {
            dialog_harness::set_text(d, id_old_password, "old");
            dialog_harness::set_text(d, id_new_password, "new");
            dialog_harness::set_text(d, id_retype_password, "new");
            dialog_harness::click(d, IDOK);
            dialog_harness::when_idle([](HWND d) {
                // Changed behind the open dialog: if Cancel reloaded the options, the saver would
                // pick this up and ignore_mouse would turn true.
                profile_write(key_ignore_mouse, "yes");
                dialog_harness::click(d, IDCANCEL);
            });
        });
    });
    chars("s");
    // ... but the running saver reads it again only after Save.
    EXPECT_EQ(std::string(window->password.chars()), "old");
    EXPECT_FALSE(window->ignore_mouse);
    EXPECT_FALSE(window->current_saver->finished);
    EXPECT_EQ(std::string(stored_password(256).chars()), "new");
    EXPECT_FALSE(ended());
}

}  // namespace
