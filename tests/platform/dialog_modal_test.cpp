// Modal dialogs on the headless display: the nested loop, the keyboard and
// the mouse, the controls' own behaviour, and what the screen shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_harness.h"
#include "platform/harness.h"
#include "resources/resources.h"

using namespace w16;
namespace dh = w16::dialog_harness;

namespace {

// What a dialog procedure saw: the commands in order and the texts and
// boxes it read when it ended.
struct Seen {
    std::vector<INT> commands;
    std::string entry;
    bool boxes[3] = {};
};
Seen g_seen;

// A dialog procedure in the manner of the program's own: sets up the
// password entry, reads what it needs on OK, ends on OK and Cancel.
BOOL recording_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessage(dlg, res::id_password_entry, EM_LIMITTEXT, 19, 0);
            SendDlgItemMessage(dlg, res::id_password_entry, EM_SETPASSWORDCHAR, '*', 0);
            return TRUE;
        case WM_COMMAND: {
            g_seen.commands.push_back(static_cast<INT>(wparam));
            if (wparam == IDOK) {
                char buffer[64];
                GetDlgItemText(dlg, res::id_password_entry, buffer, sizeof buffer);
                g_seen.entry = buffer;
                g_seen.boxes[0] = IsDlgButtonChecked(dlg, res::id_hide_mouse) == BST_CHECKED;
                g_seen.boxes[1] = IsDlgButtonChecked(dlg, res::id_ignore_mouse) == BST_CHECKED;
                g_seen.boxes[2] = IsDlgButtonChecked(dlg, res::id_stay_on_top) == BST_CHECKED;
                EndDialog(dlg, 1);
            } else if (wparam == IDCANCEL) {
                EndDialog(dlg, 0);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::start();
        res::register_resources();
        dh::reset();
        g_seen = Seen{};
    }
    void TearDown() override {
        dh::reset();
        harness::stop();
    }
    INT run(const char* name, HWND owner = 0) { return DialogBox(0, name, owner, recording_proc); }
};

TEST_F(DialogTest, PasswordDialogDrivenByKeysAlone) {
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::template_name(dlg), "PASSWORD");
        EXPECT_EQ(dh::focus_id(dlg), res::id_password_entry);
        harness::type("Open Sesame");
        harness::press(VK_BACK);
        harness::type("e!");
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::shown_text(dlg, res::id_password_entry), std::string(12, '*'));
        harness::press(VK_RETURN);
    });
    EXPECT_EQ(run("PASSWORD"), 1);
    EXPECT_EQ(g_seen.entry, "Open Sesame!");
    EXPECT_TRUE(dh::stalls().empty());
}

TEST_F(DialogTest, PasswordDialogDrivenByClicksAlone) {
    dh::when_idle([](HWND dlg) { dh::click(dlg, IDCANCEL); });
    EXPECT_EQ(run("PASSWORD"), 0);
    EXPECT_EQ(g_seen.commands, std::vector<INT>{IDCANCEL});
}

}  // namespace
