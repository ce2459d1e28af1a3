// Modal dialogs on the headless display: the nested loop and its owner, the
// keyboard and the mouse, nested dialogs, and the end of the program while a
// dialog is open.
#include "tests/platform/dialog_test_support.h"
#include "tests/support/case_name.h"

namespace dialog_test {
namespace {

using Modal = DialogFixture;

TEST_F(Modal, PasswordDialogDrivenByKeysAlone) {
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::template_name(dlg), "PASSWORD");
        EXPECT_EQ(dh::focus_id(dlg), res::id_password_entry);
        // The Backspace takes the final e, which the next call types again: Open Sesame! has the
        // 12 characters the masked text is compared with.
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

TEST_F(Modal, OptionsDialogDrivenByClicksAlone) {
    dh::when_idle([](HWND dlg) {
        dh::click(dlg, res::id_hide_mouse);
        dh::click(dlg, res::id_stay_on_top);
        dh::click(dlg, res::id_stay_on_top);
        dh::click(dlg, res::id_ignore_mouse);
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::focus_id(dlg), res::id_ignore_mouse);
        dh::click(dlg, IDOK);
    });
    EXPECT_EQ(run("REG_OPTIONS"), 1);
    EXPECT_TRUE(g_seen.boxes[0]);
    EXPECT_TRUE(g_seen.boxes[1]);
    // boxes does not follow the order of the clicks: the stay-on-top box, clicked twice and so
    // unticked again, is read here as the third.
    EXPECT_FALSE(g_seen.boxes[2]);
    std::vector<std::pair<INT, WORD>> expected{{res::id_hide_mouse, BN_CLICKED},
                                               {res::id_stay_on_top, BN_CLICKED},
                                               {res::id_stay_on_top, BN_CLICKED},
                                               {res::id_ignore_mouse, BN_CLICKED},
                                               {IDOK, BN_CLICKED}};
    EXPECT_EQ(g_seen.commands, expected);
}

TEST_F(Modal, ButtonActsOnlyWhenReleasedOverIt) {
    dh::when_idle([](HWND dlg) {
        // A click helper would press and release in one place, so the two halves are sent apart.
        // The 3 pixels move each point inside its button's edge.
        RECT ok, cancel;
        GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
        GetWindowRect(GetDlgItem(dlg, IDCANCEL), &cancel);
        // Pressed on OK, let go over Cancel: neither acts.
        input_mouse_button(WM_LBUTTONDOWN, static_cast<INT>(ok.left + 3),
                           static_cast<INT>(ok.top + 3));
        input_mouse_button(WM_LBUTTONUP, static_cast<INT>(cancel.left + 3),
                           static_cast<INT>(cancel.top + 3));
    });
    dh::when_idle([](HWND) {
        EXPECT_TRUE(g_seen.commands.empty());
        harness::press(VK_ESCAPE);
    });
    EXPECT_EQ(run("PASSWORD"), 0);
    EXPECT_EQ(command_ids(), std::vector<INT>{IDCANCEL});
}

// Enter presses the focused push button, else the default one; Escape and
// closing the window are Cancel.
struct EndingCase {
    const char* what;
    std::vector<WPARAM> tabs_then_key;  // VK_TAB presses, then the last key
    INT result;
};

class Ending : public Modal, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Ending, EndsAsTheKeysSay) {
    const EndingCase& c = GetParam();
    dh::when_idle([&](HWND) {
        for (WPARAM vk : c.tabs_then_key) harness::press(vk);
    });
    EXPECT_EQ(run("PASSWORD"), c.result) << c.what;
}

// The Tab ring is entry, OK, Cancel, so two Tabs rest on Cancel. Enter there gives 0, where the
// default button would have given 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, Ending,
    ::testing::Values(EndingCase{"enter in the entry", {VK_RETURN}, 1},
                      EndingCase{"enter on OK", {VK_TAB, VK_RETURN}, 1},
                      EndingCase{"enter on Cancel", {VK_TAB, VK_TAB, VK_RETURN}, 0},
                      EndingCase{"space on Cancel", {VK_TAB, VK_TAB, VK_SPACE}, 0},
                      EndingCase{"escape", {VK_ESCAPE}, 0}),
    test_support::NamedByWhat());

TEST_F(Modal, ClosingTheWindowIsCancel) {
    // SC_CLOSE is what the system menu's Close sends. The recorded IDCANCEL shows that it reaches
    // the procedure as a command instead of ending the dialog directly.
    dh::when_idle([](HWND dlg) { PostMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(run("SETUP_PASSWORD"), 0);
    EXPECT_EQ(command_ids(), std::vector<INT>{IDCANCEL});
}

// A procedure that answers every system command itself keeps the dialog.
BOOL ignores_system_commands(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    // TRUE marks the message as handled, so the default step that turns SC_CLOSE into Cancel is
    // left out.
    if (message == WM_SYSCOMMAND) return TRUE;
    return recording_proc(dlg, message, wparam, lparam);
}

TEST_F(Modal, ProcedureAnsweringSystemCommandsKeepsTheDialogOpen) {
    dh::when_idle([](HWND dlg) { PostMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::innermost_dialog(), dlg);
        harness::press(VK_RETURN);
    });
    EXPECT_EQ(run("PASSWORD", 0, ignores_system_commands), 1);
}

HWND make_owner() {
    // The qualification is needed: the bare name would find this very function, which takes no
    // argument, and the call would not compile.
    return dialog_test::make_owner("DialogTestOwner");
}

TEST_F(Modal, OwnerIsDisabledWhileOpenAndGetsTheFocusBack) {
    HWND owner = make_owner();
    dh::when_idle([owner](HWND dlg) {
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_EQ(GetParent(dlg), owner);
        EXPECT_TRUE(dh::on_screen(dlg));
        harness::press(VK_ESCAPE);
    });
    EXPECT_EQ(run("REG_OPTIONS", owner), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), owner);
    EXPECT_TRUE(dh::innermost_dialog() == 0);
}

// The options dialog opens the password dialog from its handler: the inner
// loop runs inside the outer's WM_COMMAND, owned by the outer dialog.
BOOL options_with_password(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && wparam == res::id_password_button) {
        // This branch bypasses recording_proc, so the click is recorded by hand.
        g_seen.commands.push_back({res::id_password_button, BN_CLICKED});
        INT inner = DialogBox(0, "SETUP_PASSWORD", dlg, recording_proc);
        // DialogBox returns once the inner dialog has ended. Its result goes in the same list as a
        // marker: Escape gives 0 and so 1000, which shows where the inner loop ended among the
        // commands.
        g_seen.commands.push_back({1000 + inner, 0});
        return TRUE;
    }
    return recording_proc(dlg, message, wparam, lparam);
}

TEST_F(Modal, NestedDialogRunsInsideTheOutersHandler) {
    HWND owner = make_owner();
    dh::when_idle([](HWND dlg) { dh::click(dlg, res::id_password_button); });
    // The step queued second gets the inner dialog, because that is the one idle while the outer's
    // handler waits in DialogBox.
    dh::when_idle([](HWND inner) {
        EXPECT_EQ(dh::template_name(inner), "SETUP_PASSWORD");
        HWND outer = GetParent(inner);
        EXPECT_EQ(dh::template_name(outer), "REG_OPTIONS");
        EXPECT_FALSE(IsWindowEnabled(outer));
        EXPECT_TRUE(dh::on_screen(inner));
        harness::press(VK_ESCAPE);
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::template_name(dlg), "REG_OPTIONS");
        EXPECT_TRUE(IsWindowEnabled(dlg));
        // The focus is back on the button that opened the inner dialog.
        EXPECT_EQ(dh::focus_id(dlg), res::id_password_button);
        dh::click(dlg, IDOK);
    });
    EXPECT_EQ(run("REG_OPTIONS", owner, options_with_password), 1);
    std::vector<INT> expected{res::id_password_button, IDCANCEL, 1000, IDOK};
    EXPECT_EQ(command_ids(), expected);
}

// A window that opens the options dialog from its key handler, as the saver
// does on "s", and counts the messages it gets meanwhile.
int g_user_messages = 0;
INT g_handler_result = -5;
LRESULT opens_on_key(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN && wparam == 'S') {
        // The key handler stays on the stack until the dialog closes; the result is kept in a
        // global because the handler itself returns 0.
        g_handler_result = DialogBox(0, "REG_OPTIONS", hwnd, recording_proc);
        return 0;
    }
    if (message == WM_USER) ++g_user_messages;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST_F(Modal, DialogRunsInsideAWindowsHandlerWhichKeepsGettingMessages) {
    WNDCLASS wc{};
    wc.lpfnWndProc = opens_on_key;
    wc.lpszClassName = "DialogTestSaver";
    RegisterClass(&wc);
    HWND saver = CreateWindowEx(0, "DialogTestSaver", "saver", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                                480, 0, 0, 0, 0);
    // Keys go to the window with the focus, so without this the S would not reach opens_on_key.
    SetFocus(saver);
    g_user_messages = 0;
    dh::when_idle([saver](HWND dlg) {
        EXPECT_EQ(GetParent(dlg), saver);
        // Posted while the saver is still inside its key handler, so its procedure must be entered
        // again for them to be counted.
        PostMessage(saver, WM_USER, 0, 0);
        PostMessage(saver, WM_USER, 0, 0);
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(g_user_messages, 2);  // delivered by the dialog's own loop
        dh::click(dlg, IDOK);
    });
    harness::press('S');
    // The S opens the dialog from within this call, so both steps run and the dialog ends before
    // it returns.
    harness::pump();
    EXPECT_EQ(g_handler_result, 1);
    EXPECT_EQ(GetFocus(), saver);
}

TEST_F(Modal, QuitWhileOpenEndsTheDialogAndReachesTheOuterLoop) {
    // The dialog's loop takes the quit message, ends with 0 and has to pass the quit on; otherwise
    // the GetMessage below would not see it, and the exit code 3 would be lost.
    dh::when_idle([](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(run("PASSWORD"), 0);
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(Modal, EndDialogInInitDialogNeverShowsIt) {
    auto ends_at_once = [](HWND dlg, UINT message, WPARAM, LPARAM) -> BOOL {
        // 7 differs from the 1, 0 and -1 of the other endings, so the result can only have come
        // from here.
        if (message == WM_INITDIALOG) EndDialog(dlg, 7);
        return message == WM_INITDIALOG;
    };
    // Taken before the dialog and its owner are made; the same number afterwards means that
    // nothing was drawn in between.
    uint64_t version = current_frame().pixels_version;
    EXPECT_EQ(run("PASSWORD", make_owner(), ends_at_once), 7);
    EXPECT_EQ(current_frame().pixels_version, version);
}

TEST_F(Modal, DialogDestroyedByItsProcedureEndsItsLoop) {
    auto destroys = [](HWND dlg, UINT message, WPARAM wparam, LPARAM) -> BOOL {
        // The window goes without EndDialog, so the loop has to notice by itself that its dialog
        // is gone.
        if (message == WM_COMMAND && wparam == IDOK) DestroyWindow(dlg);
        return message == WM_COMMAND || message == WM_INITDIALOG;
    };
    HWND owner = make_owner();
    std::vector<uint32_t> before(640);
    screen_read_row(0, 200, 640, before.data());
    dh::when_idle([](HWND) { harness::press(VK_RETURN); });
    run("PASSWORD", owner, destroys);
    std::vector<uint32_t> after(640);
    screen_read_row(0, 200, 640, after.data());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(dh::stalls().empty());
}

TEST_F(Modal, UnknownTemplateFails) {
    EXPECT_EQ(run("NO_SUCH_DIALOG"), -1);
    // MAKEINTRESOURCE makes a pointer that holds the number 5 and must not be read as text.
    EXPECT_EQ(DialogBox(0, MAKEINTRESOURCE(5), 0, recording_proc), -1);
}

TEST_F(Modal, IdleDialogWithoutStepsEndsInsteadOfHanging) {
    // Armed without a step, the dialog has nothing to end it. The run comes back with -1 and the
    // stall list names the template.
    dh::arm();
    EXPECT_EQ(run("PASSWORD"), -1);
    EXPECT_EQ(dh::stalls(), std::vector<std::string>{"PASSWORD"});
}

}  // namespace
}  // namespace dialog_test
