// The controls of the dialogs and the keyboard between them: Tab order,
// "&" mnemonics, check boxes, edit fields with a limit and a mask.
#include "tests/platform/dialog_test_support.h"
#include "tests/support/case_name.h"

namespace dialog_test {
namespace {

using Controls = DialogFixture;

// --------------------------------------------------------------- Tab order
struct TabCase {
    const char* dialog;
    bool backwards;
    std::vector<INT> disabled;  // controls disabled when the dialog opens
    std::vector<INT> focus;     // the focus after opening and after each Tab
};

// A dialog procedure is a plain function without captures, so the ids travel through this global.
// It keeps its value between tests, and those that use disabling_proc set it before run.
std::vector<INT> g_disable;
BOOL disabling_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG)
        for (INT id : g_disable) EnableWindow(GetDlgItem(dlg, id), FALSE);
    return recording_proc(dlg, message, wparam, lparam);
}

class TabOrder : public Controls, public ::testing::WithParamInterface<TabCase> {};

// One step is queued for each expected focus, and run then opens the dialog and works through them
// as it falls idle. {104, IDOK, IDCANCEL, 104} takes four steps: three record and press Tab, the
// fourth records and presses Escape.
TEST_P(TabOrder, FollowsTheTemplateOverEnabledTabStops) {
    const TabCase& c = GetParam();
    g_disable = c.disabled;
    std::vector<INT> seen;
    for (size_t i = 0; i < c.focus.size(); ++i) {
        bool last = i + 1 == c.focus.size();
        // The step runs later, inside run, when this pass of the loop is over; last is therefore
        // copied, while seen and c are still alive then and can be referenced.
        dh::when_idle([&, last](HWND dlg) {
            seen.push_back(dh::focus_id(dlg));
            if (last)
                harness::press(VK_ESCAPE);
            else
                harness::press(VK_TAB, harness::Mods{c.backwards, false, false});
        });
    }
    run(c.dialog, 0, disabling_proc);
    EXPECT_EQ(seen, c.focus);
}

// Each list ends on the control it began with, which shows the ring closing: REG_OPTIONS has six
// stops and so seven entries. The backwards lists are the same ring read the other way.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, TabOrder,
    ::testing::Values(TabCase{"REG_OPTIONS", false, {}, {201, 210, 212, IDOK, 126, IDCANCEL, 201}},
                      TabCase{"REG_OPTIONS", true, {}, {201, IDCANCEL, 126, IDOK, 212, 210, 201}},
                      TabCase{"PASSWORD", false, {}, {104, IDOK, IDCANCEL, 104}},
                      // The change dialog with protection off: only the box and the buttons.
                      TabCase{"SETUP_PASSWORD", false, {123, 124, 125}, {128, IDOK, IDCANCEL, 128}},
                      TabCase{"SETUP_PASSWORD", false, {123}, {128, 124, 125, IDOK, IDCANCEL, 128}},
                      TabCase{"SETUP_PASSWORD", true, {123}, {128, IDCANCEL, IDOK, 125, 124, 128}}),
    [](const auto& info) {
        const TabCase& c = info.param;
        std::string name = std::string(c.dialog) + (c.backwards ? "_ShiftTab" : "_Tab");
        // The count keeps names apart where dialog and direction agree, as in
        // SETUP_PASSWORD_Tab_3Disabled and SETUP_PASSWORD_Tab_1Disabled. googletest refuses
        // duplicate names, so a further case with the same count would need another distinction.
        if (!c.disabled.empty()) name += "_" + std::to_string(c.disabled.size()) + "Disabled";
        return name;
    });

// --------------------------------------------------------------- mnemonics
struct MnemonicCase {
    const char* what;
    const char* dialog;
    std::vector<INT> disabled;
    WPARAM key;
    bool alt;
    INT focus_after;            // 0: the dialog has ended
    std::vector<INT> commands;  // what the procedure heard
};

class Mnemonics : public Controls, public ::testing::WithParamInterface<MnemonicCase> {};

// The key goes in at the first idle moment and the focus is sampled at the next, once the key has
// been handled. A case passes when both the focus and the recorded commands agree.
TEST_P(Mnemonics, MoveTheFocusOrPressTheControl) {
    const MnemonicCase& c = GetParam();
    g_disable = c.disabled;
    // Stays -1 when the key ends the dialog, because the inner step that would set it then finds
    // no dialog to run in.
    INT focus = -1;
    dh::when_idle([&](HWND) {
        harness::press(c.key, harness::Mods{false, false, c.alt});
        dh::when_idle([&](HWND dlg) {
            focus = dh::focus_id(dlg);
            harness::press(VK_ESCAPE);
        });
    });
    run(c.dialog, 0, disabling_proc);
    if (c.focus_after == 0) {
        EXPECT_EQ(focus, -1) << c.what << ": the dialog should have ended";
        EXPECT_EQ(command_ids(), c.commands) << c.what;
    } else {
        EXPECT_EQ(focus, c.focus_after) << c.what;
        std::vector<INT> expected = c.commands;
        // The test's own Escape adds this IDCANCEL, so the table lists just what the mnemonic
        // caused.
        expected.push_back(IDCANCEL);
        EXPECT_EQ(command_ids(), expected) << c.what;
    }
}

// Three outcomes are covered: Alt+W moves the focus to box 210 and sends its command, Alt+P in
// PASSWORD moves the focus to 104 without a command, and Alt+S ends the dialog with IDOK. Where
// nothing answers the letter, the opening focus stays, 201 or 128.
INSTANTIATE_TEST_SUITE_P(
    Letters, Mnemonics,
    ::testing::Values(
        MnemonicCase{"Alt+W ticks its box", "REG_OPTIONS", {}, 'W', true, 210, {210}},
        MnemonicCase{
            "a bare letter away from an edit field", "REG_OPTIONS", {}, 'Y', false, 212, {212}},
        MnemonicCase{"Alt+S presses Save", "REG_OPTIONS", {}, 'S', true, 0, {IDOK}},
        MnemonicCase{"Alt+P presses Password...", "REG_OPTIONS", {}, 'P', true, 126, {126}},
        MnemonicCase{"a letter without a control", "REG_OPTIONS", {}, 'Q', true, 201, {}},
        MnemonicCase{"a label gives the focus to its field", "PASSWORD", {}, 'P', true, 104, {}},
        MnemonicCase{"Alt+C from inside the entry", "PASSWORD", {}, 'C', true, 0, {IDCANCEL}},
        MnemonicCase{"Alt+N to the new password", "SETUP_PASSWORD", {123}, 'N', true, 124, {}},
        MnemonicCase{"a bare letter from the box", "SETUP_PASSWORD", {123}, 'R', false, 125, {}},
        MnemonicCase{
            "a disabled label does nothing", "SETUP_PASSWORD", {129, 123}, 'L', true, 128, {}}),
    test_support::NamedByWhat());

TEST_F(Controls, BareLetterInAnEditFieldIsTyped) {
    // C is the mnemonic of Cancel in this dialog; taken as one here, it would end the dialog with
    // 0 instead of 1.
    dh::when_idle([](HWND) { harness::type("c"); });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::text(dlg, res::id_password_entry), "c");
        harness::press(VK_RETURN);
    });
    EXPECT_EQ(run("PASSWORD"), 1);
    EXPECT_EQ(g_seen.entry, "c");
}

// -------------------------------------------------------------- check box
TEST_F(Controls, CheckBoxTogglesItselfAndReportsEachClick) {
    // Six samples: false at the start, true and false after two Spaces, true after CheckDlgButton,
    // still true with Space held, false once it is let go.
    std::vector<bool> states;
    dh::when_idle([&](HWND dlg) {
        states.push_back(dh::checked(dlg, 201));
        harness::press(VK_SPACE);
        // Queued from inside a step, this and the ones after it run one at a time at the following
        // idle moments, so each sees the key before it fully handled.
        dh::when_idle([&](HWND d) {
            states.push_back(dh::checked(d, 201));
            harness::press(VK_SPACE);
        });
        dh::when_idle([&](HWND d) {
            states.push_back(dh::checked(d, 201));
            // Setting the state from code sends no BN_CLICKED, so box 201 changes four times yet
            // reports three clicks.
            CheckDlgButton(d, 201, BST_CHECKED);
            states.push_back(IsDlgButtonChecked(d, 201) == BST_CHECKED);
            // Only Space let go acts: a press alone leaves the box.
            harness::key_down(VK_SPACE);
        });
        dh::when_idle([&](HWND d) {
            states.push_back(dh::checked(d, 201));
            harness::key_up(VK_SPACE);
        });
        dh::when_idle([&](HWND d) {
            states.push_back(dh::checked(d, 201));
            dh::click(d, IDOK);
        });
    });
    EXPECT_EQ(run("REG_OPTIONS"), 1);
    EXPECT_EQ(states, (std::vector<bool>{false, true, false, true, true, false}));
    std::vector<std::pair<INT, WORD>> expected{
        {201, BN_CLICKED}, {201, BN_CLICKED}, {201, BN_CLICKED}, {IDOK, BN_CLICKED}};
    EXPECT_EQ(g_seen.commands, expected);
    EXPECT_FALSE(g_seen.boxes[0]);
}

TEST_F(Controls, DisabledCheckBoxIgnoresClicks) {
    g_disable = {210};
    dh::when_idle([](HWND dlg) { dh::click(dlg, 210); });
    dh::when_idle([](HWND dlg) {
        EXPECT_FALSE(dh::checked(dlg, 210));
        harness::press(VK_ESCAPE);
    });
    run("REG_OPTIONS", 0, disabling_proc);
    EXPECT_EQ(command_ids(), std::vector<INT>{IDCANCEL});
}

// ------------------------------------------------------------- edit field
TEST_F(Controls, EditLimitStopsTypingAndMaskHidesEveryCharacter) {
    // 26 letters meet a limit of 19: a to s go in, t to z are refused.
    dh::when_idle([](HWND) { harness::type("abcdefghijklmnopqrstuvwxyz"); });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::text(dlg, res::id_password_entry), "abcdefghijklmnopqrs");
        // The mask changes what is drawn and not what is stored, so text and shown_text differ
        // here.
        EXPECT_EQ(dh::shown_text(dlg, res::id_password_entry), std::string(19, '*'));
        // Room again after a Backspace, for one character.
        harness::press(VK_BACK);
        // The Backspace took the s and left 18 characters; X makes 19 again and Y is refused.
        harness::type("XY");
    });
    dh::when_idle([](HWND) { harness::press(VK_RETURN); });
    EXPECT_EQ(run("PASSWORD"), 1);
    EXPECT_EQ(g_seen.entry, "abcdefghijklmnopqrX");
}

// The template's own masked fields show "*" before anyone asks.
TEST_F(Controls, PasswordStyleFieldsAreMaskedFromTheStart) {
    g_disable = {};
    dh::when_idle([](HWND dlg) {
        dh::set_text(dlg, 124, "new");
        EXPECT_EQ(dh::shown_text(dlg, 124), "***");
        EXPECT_EQ(dh::text(dlg, 124), "new");
        harness::press(VK_ESCAPE);
    });
    run("SETUP_PASSWORD");
}

TEST_F(Controls, EditingKeysMoveTheCaretAndTabSelectsAll) {
    dh::when_idle([](HWND) {
        harness::type("acd");
        harness::press(VK_LEFT);
        harness::press(VK_LEFT);
        harness::type("b");  // abcd
        harness::press(VK_END);
        harness::press(VK_BACK);  // abc
        harness::press(VK_HOME);
        harness::press(VK_DELETE);  // bc
        harness::press(VK_BACK);    // nothing before the caret
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::text(dlg, res::id_password_entry), "bc");
        // Round the ring back into the field: its text is selected, and
        // typing replaces it.
        harness::press(VK_TAB);
        harness::press(VK_TAB);
        harness::press(VK_TAB);
        harness::type("z");
    });
    dh::when_idle([](HWND) { harness::press(VK_RETURN); });
    EXPECT_EQ(run("PASSWORD"), 1);
    EXPECT_EQ(g_seen.entry, "z");
}

TEST_F(Controls, EditNotifiesChangesButNotRefusedCharacters) {
    auto limited = [](HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        if (message == WM_INITDIALOG) {
            // The message is answered here and not passed to recording_proc, so nothing done there
            // can replace the limit of 2.
            SendDlgItemMessage(dlg, res::id_password_entry, EM_LIMITTEXT, 2, 0);
            return TRUE;
        }
        return recording_proc(dlg, message, wparam, lparam);
    };
    dh::when_idle([](HWND) { harness::type("abc"); });
    dh::when_idle([](HWND) { harness::press(VK_ESCAPE); });
    run("PASSWORD", 0, limited);
    // a and b each change the text; c exceeds the limit and sends EN_MAXTEXT in place of
    // EN_CHANGE.
    std::vector<std::pair<INT, WORD>> expected{{res::id_password_entry, EN_CHANGE},
                                               {res::id_password_entry, EN_CHANGE},
                                               {res::id_password_entry, EN_MAXTEXT},
                                               {IDCANCEL, BN_CLICKED}};
    EXPECT_EQ(g_seen.commands, expected);
}

TEST_F(Controls, ClickingAFieldFocusesItWithTheCaretWhereItWasClicked) {
    dh::when_idle([](HWND dlg) {
        dh::set_text(dlg, 124, "abcdef");
        // A label takes no focus; the field takes it and a click at its
        // left end puts the caret before the text.
        dh::click(dlg, 130);
        RECT r;
        // The rectangle is in screen coordinates, which is what the click takes. Two pixels in
        // from the left edge lies before the first letter, so X lands in front; a caret at the end
        // would give abcdefX.
        GetWindowRect(GetDlgItem(dlg, 124), &r);
        harness::click(static_cast<INT>(r.left + 2), static_cast<INT>((r.top + r.bottom) / 2));
        harness::type("X");
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::focus_id(dlg), 124);
        EXPECT_EQ(dh::text(dlg, 124), "Xabcdef");
        harness::press(VK_ESCAPE);
    });
    run("SETUP_PASSWORD");
}

// ------------------------------------------------- enabling and showing
TEST_F(Controls, HiddenControlsTakeNeitherFocusNorMnemonic) {
    auto hides = [](HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        if (message == WM_INITDIALOG) {
            EnableWindow(GetDlgItem(dlg, res::id_password_button), FALSE);
            ShowWindow(GetDlgItem(dlg, res::id_password_button), SW_HIDE);
            return TRUE;
        }
        return recording_proc(dlg, message, wparam, lparam);
    };
    std::vector<INT> seen;
    dh::when_idle([&](HWND dlg) {
        EXPECT_FALSE(dh::visible(dlg, res::id_password_button));
        harness::press('P', harness::Mods{false, false, true});
        // From 201 the stops are 210, 212, IDOK and, with the hidden button skipped, IDCANCEL. Had
        // the button kept its place, the fourth Tab would have ended on it.
        for (int i = 0; i < 4; ++i) harness::press(VK_TAB);
        dh::when_idle([&](HWND d) {
            seen.push_back(dh::focus_id(d));
            harness::press(VK_ESCAPE);
        });
    });
    run("REG_OPTIONS", 0, hides);
    EXPECT_EQ(seen, std::vector<INT>{IDCANCEL});
    EXPECT_EQ(command_ids(), std::vector<INT>{IDCANCEL});
}

}  // namespace
}  // namespace dialog_test
