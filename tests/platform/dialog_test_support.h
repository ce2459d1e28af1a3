// Shared fixture of the dialog tests: a fresh headless display with the
// program's resources, a recording dialog procedure and the dialog harness.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/testing/dialog_harness.h"
#include "platform/testing/harness.h"
#include "resources/resources.h"

namespace dialog_test {

using namespace w16;
namespace dh = w16::dialog_harness;

inline LRESULT plain_window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// A visible full-screen (640 x 480) popup of a class of its own that has the
// focus: the owner a dialog is opened over.
inline HWND make_owner(const char* class_name) {
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_window;
    wc.lpszClassName = class_name;
    RegisterClass(&wc);
    HWND owner =
        CreateWindowEx(0, class_name, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, 0);
    SetFocus(owner);
    return owner;
}

// What the recording procedure saw: the commands (id, notification) in
// order, and what it read when OK or Save ended the dialog.
struct Seen {
    std::vector<std::pair<INT, WORD>> commands;
    std::string entry;
    bool boxes[3] = {};
};
inline Seen g_seen;

inline std::vector<INT> command_ids() {
    std::vector<INT> ids;
    for (auto& c : g_seen.commands) ids.push_back(c.first);
    return ids;
}

// A procedure in the manner of the program's own: masks and limits the
// password entry, reads the controls on OK, ends on OK and Cancel.
inline BOOL recording_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessage(dlg, res::id_password_entry, EM_LIMITTEXT, 19, 0);
            SendDlgItemMessage(dlg, res::id_password_entry, EM_SETPASSWORDCHAR, '*', 0);
            return TRUE;
        case WM_COMMAND: {
            g_seen.commands.push_back(
                {static_cast<INT>(wparam), HIWORD(static_cast<DWORD>(lparam))});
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

class DialogFixture : public ::testing::Test {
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
    static INT run(const char* name, HWND owner = 0, DLGPROC proc = recording_proc) {
        return DialogBox(0, name, owner, proc);
    }
};

}  // namespace dialog_test
