// Password protection: the change dialog's paths and messages, the stored
// form, and the wake-up check over a running saver.
#include "shell/password.h"
#include "resources/ids.h"
#include "shell_fixture.h"

using namespace w16;
using namespace res;
using shell_test::ShellTest;

namespace {

std::string scrambled(const char* plain) {
    String text(plain);
    text.scramble(password_key_text);
    return text.chars();
}

class PasswordTest : public ShellTest {
  protected:
    void SetUp() override {
        width = 640;
        height = 480;
        ShellTest::SetUp();
    }
    void store(const char* plain) { profile_write(key_password, scrambled(plain).c_str()); }
    std::string stored_raw() { return profile_read(key_password, "<none>", 256); }

    // Runs the change dialog; `fill` fills it in and presses a button.
    INT change(std::function<void(HWND)> fill) {
        dialog_harness::when_idle(std::move(fill));
        return run_setup_password(0);
    }
    // The messages shown so far, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const MessageBoxCall& call : harness::message_boxes()) {
            EXPECT_EQ(call.owner, 0);
            EXPECT_EQ(call.caption, "Quorvent");
            EXPECT_EQ(call.type, MB_ICONSTOP);
            texts.push_back(call.text);
        }
        return texts;
    }
};

void fill(HWND d, const char* old_text, const char* new_text, const char* retype) {
    dialog_harness::set_text(d, id_old_password, old_text);
    dialog_harness::set_text(d, id_new_password, new_text);
    dialog_harness::set_text(d, id_retype_password, retype);
}

TEST_F(PasswordTest, SettingOneStoresItLoweredWithoutAskingForAnOldOne) {
    const INT result = change([](HWND d) {
        EXPECT_FALSE(dialog_harness::checked(d, id_protected));
        EXPECT_FALSE(dialog_harness::enabled(d, id_new_password));
        dialog_harness::click(d, id_protected);
        dialog_harness::when_idle([](HWND d) {
            EXPECT_TRUE(dialog_harness::enabled(d, id_new_password));
            EXPECT_TRUE(dialog_harness::enabled(d, id_retype_password));
            // New and retype differing only in case are the same password.
            fill(d, "", "Open Sesame", "OPEN sesame");
            dialog_harness::click(d, IDOK);
        });
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(stored_raw(), scrambled("open sesame"));
    EXPECT_EQ(std::string(stored_password(256).chars()), "open sesame");
}

TEST_F(PasswordTest, ChangingOneNeedsTheOldOneInAnyCase) {
    store("alpha");
    const INT result = change([](HWND d) {
        EXPECT_TRUE(dialog_harness::checked(d, id_protected));
        EXPECT_TRUE(dialog_harness::enabled(d, id_old_password));
        EXPECT_EQ(dialog_harness::text(d, id_old_password), "");
        fill(d, "ALPHA", "beta", "beta");
        dialog_harness::click(d, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(std::string(stored_password(256).chars()), "beta");
}

TEST_F(PasswordTest, RemovingOneNeedsTheOldOne) {
    store("alpha");
    const INT result = change([](HWND d) {
        dialog_harness::click(d, id_protected);
        dialog_harness::when_idle([](HWND d) {
            EXPECT_FALSE(dialog_harness::enabled(d, id_new_password));
            // The old password's field keeps its state.
            EXPECT_TRUE(dialog_harness::enabled(d, id_old_password));
            script_message_box_result(IDOK);
            dialog_harness::click(d, IDOK);
            dialog_harness::when_idle([](HWND d) {
                EXPECT_EQ(dialog_harness::focus_id(d), id_old_password);
                dialog_harness::set_text(d, id_old_password, "Alpha");
                dialog_harness::click(d, IDOK);
            });
        });
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"Enter old password"});
    EXPECT_EQ(stored_raw(), "<none>");
}

// Each refused entry shows its message, moves the focus and leaves the
// dialog open; Cancel then writes nothing.
struct Refusal {
    const char* name;
    const char* stored;  // nullptr: none
    bool untick;
    const char* old_text;
    const char* new_text;
    const char* retype;
    const char* message;
    INT focus;
};

void PrintTo(const Refusal& r, std::ostream* out) {
    *out << r.name;
}

class PasswordRefusals : public PasswordTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PasswordRefusals, ShowTheirMessageAndStayOpen) {
    const Refusal& r = GetParam();
    if (r.stored) store(r.stored);
    const std::string before = stored_raw();
    const INT result = change([&r](HWND d) {
        if (r.untick == dialog_harness::checked(d, id_protected)) {
            dialog_harness::click(d, id_protected);
        }
        dialog_harness::when_idle([&r](HWND d) {
            fill(d, r.old_text, r.new_text, r.retype);
            script_message_box_result(IDOK);
            dialog_harness::click(d, IDOK);
            dialog_harness::when_idle([&r](HWND d) {
                EXPECT_EQ(dialog_harness::focus_id(d), r.focus);
                dialog_harness::click(d, IDCANCEL);
            });
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{r.message});
    EXPECT_EQ(stored_raw(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordRefusals,
    ::testing::Values(
        Refusal{"NoNewPassword", nullptr, false, "", "", "", "Enter new password", id_new_password},
        Refusal{"WrongOldOnChange", "alpha", false, "gamma", "beta", "beta",
                "Old password is not correct", id_old_password},
        Refusal{"RetypeDiffers", nullptr, false, "", "beta", "betta",
                "Retyped password is not the same as the new password", id_new_password},
        Refusal{"WrongOldOnRemove", "alpha", true, "alphabet", "", "",
                "Old password is not correct", id_old_password},
        Refusal{"TooLong", nullptr, false, "", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst",
                "Password must be at most 19 characters", id_new_password},
        Refusal{"ControlCharacter", nullptr, false, "", "ab\tcd", "ab\tcd",
                "Password may only contain printable characters", id_new_password},
        Refusal{"BeyondCode127", nullptr, false, "", "caf\xc3\xa9", "caf\xc3\xa9",
                "Password may only contain printable characters", id_new_password}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(PasswordTest, TheLongestTypablePasswordIsTaken) {
    const INT result = change([](HWND d) {
        dialog_harness::click(d, id_protected);
        dialog_harness::when_idle([](HWND d) {
            fill(d, "", "abcdefghijklmnopqrs", "abcdefghijklmnopqrs");
            dialog_harness::click(d, IDOK);
        });
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(stored_password(256).chars()), "abcdefghijklmnopqrs");
}

TEST_F(PasswordTest, FieldsTakeAtMost19TypedCharacters) {
    change([](HWND d) {
        dialog_harness::click(d, id_protected);
        dialog_harness::when_idle([](HWND d) {
            SetFocus(GetDlgItem(d, id_new_password));
            harness::type("abcdefghijklmnopqrstuvwxyz");
            dialog_harness::when_idle([](HWND d) {
                EXPECT_EQ(dialog_harness::text(d, id_new_password), "abcdefghijklmnopqrs");
                EXPECT_EQ(dialog_harness::shown_text(d, id_new_password), std::string(19, '*'));
                dialog_harness::click(d, IDCANCEL);
            });
        });
    });
}

TEST_F(PasswordTest, TheOldPasswordFieldTakesAtMost19TypedCharacters) {
    store("abc");
    change([](HWND d) {
        SetFocus(GetDlgItem(d, id_old_password));
        harness::type("abcdefghijklmnopqrstuvwxyz");
        dialog_harness::when_idle([](HWND d) {
            EXPECT_EQ(dialog_harness::text(d, id_old_password), "abcdefghijklmnopqrs");
            dialog_harness::click(d, IDCANCEL);
        });
    });
}

TEST_F(PasswordTest, AStoredValueThatFailsToUnscrambleCountsAsNone) {
    std::string broken = scrambled("alpha");
    broken[0] = broken[0] == '0' ? '1' : '0';  // one hex digit into another
    profile_write(key_password, broken.c_str());
    EXPECT_EQ(stored_password(256).length(), 0u);
    // The box shows the stored text, but no old password is asked for.
    const INT result = change([](HWND d) {
        EXPECT_TRUE(dialog_harness::checked(d, id_protected));
        fill(d, "", "new", "new");
        dialog_harness::click(d, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(std::string(stored_password(256).chars()), "new");
}

#if ZEPHLUME_BUILT_IN_PASSWORD_KEY
// The stored form every control.ini written so far holds: a changed key
// character would make each of them fail its checksum (no password). By
// hand, with the key text "Zq7#Lw2!Kp9":
//   s 0x73 ^ Z 0x5a = 0x29    e 0x65 ^ q 0x71 = 0x14    c 0x63 ^ 7 0x37 = 0x54
//   r 0x72 ^ # 0x23 = 0x51    e 0x65 ^ L 0x4c = 0x29    t 0x74 ^ w 0x77 = 0x03
//   checksum 115 + 101 + 99 + 114 + 101 + 116 = 646 = 2 * 256 + 134, 134 = 0x86
// and for a twelfth character the key starts again: "aaaaaaaaaaaa" (a is
// 0x61) ends with 0x61 ^ Z 0x5a = 0x3b, after 0x61 ^ 9 0x39 = 0x58, and
// its checksum is 12 * 97 = 1164 = 4 * 256 + 140, 140 = 0x8c.
TEST(PasswordStoredForm, TheStoredFormOfKnownPasswords) {
    EXPECT_EQ(scrambled("secret"), "29 14 54 51 29 03 86");
    EXPECT_EQ(scrambled("aaaaaaaaaaaa"), "3b 10 56 42 2d 16 53 40 2a 11 58 3b 8c");
    String stored("29 14 54 51 29 03 86");
    ASSERT_TRUE(stored.unscramble(password_key_text));
    EXPECT_EQ(std::string(stored.chars()), "secret");
}
#endif

TEST(PasswordStoredForm, SeparatorsDoNotMatterHexDigitsDo) {
    String one("x");
    one.scramble(password_key_text);
    EXPECT_EQ(one.length(), 5u);
    std::string text = one.chars();
    text[2] = '#';
    String separator(text.c_str());
    EXPECT_TRUE(separator.unscramble(password_key_text));
    EXPECT_EQ(std::string(separator.chars()), "x");
    String three("abc");
    EXPECT_FALSE(three.unscramble(password_key_text));
}

TEST_F(PasswordTest, CancelWritesNothing) {
    store("alpha");
    const std::string before = stored_raw();
    const INT result = change([](HWND d) {
        fill(d, "alpha", "beta", "beta");
        dialog_harness::click(d, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stored_raw(), before);
}

// A password that cannot be written is never reported as set: a message
// says so and the dialog stays open.
TEST_F(PasswordTest, AWriteThatFailsIsReportedAndTheDialogStaysOpen) {
    make_profile_unwritable();
    const INT result = change([](HWND d) {
        dialog_harness::click(d, id_protected);
        dialog_harness::when_idle([](HWND d) {
            fill(d, "", "beta", "beta");
            script_message_box_result(IDOK);
            dialog_harness::click(d, IDOK);
            dialog_harness::when_idle([](HWND d) {
                EXPECT_EQ(dialog_harness::focus_id(d), id_new_password);
                dialog_harness::click(d, IDCANCEL);
            });
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Password could not be saved"});
}

// Stored values this program would never write, from a hand edit or
// another copy: capitals, and more than 19 characters (scramble itself
// lowers nothing).
TEST_F(PasswordTest, AStoredPasswordIsLoweredWhenLoaded) {
    profile_write(key_password, scrambled("SeCret").c_str());
    EXPECT_EQ(std::string(stored_password(256).chars()), "secret");
    // The change dialog takes the old one in any case.
    const INT result = change([](HWND d) {
        fill(d, "secret", "beta", "beta");
        dialog_harness::click(d, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(std::string(stored_password(256).chars()), "beta");
}

const char* const long_password = "abcdefghijklmnopqrstuvwxyz0123";  // 30

TEST_F(PasswordTest, ALongStoredPasswordCanBeTypedToRemoveIt) {
    store(long_password);
    const INT result = change([](HWND d) {
        dialog_harness::click(d, id_protected);  // protection off
        dialog_harness::when_idle([](HWND d) {
            SetFocus(GetDlgItem(d, id_old_password));
            harness::type(std::string(long_password) + "extra");
            dialog_harness::when_idle([](HWND d) {
                EXPECT_EQ(dialog_harness::text(d, id_old_password), long_password);
                dialog_harness::click(d, IDOK);
            });
        });
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(stored_raw(), "<none>");
}

// ------------------------------------------------------------ at wake-up

TEST_F(PasswordTest, WakeUpEntryInAnyCaseEndsTheSaver) {
    store("secret");
    start_saver();
    std::string caption;
    dialog_harness::when_idle([&caption](HWND d) {
        EXPECT_EQ(dialog_harness::template_name(d), "PASSWORD");
        char text[128];
        GetWindowText(d, text, sizeof text);
        caption = text;
        EXPECT_FALSE(swin->drawing_enabled);
        EXPECT_TRUE(dialog_open);
        harness::type("SeCrEt");
        dialog_harness::when_idle([](HWND d) {
            EXPECT_EQ(dialog_harness::shown_text(d, id_password_entry), "******");
            dialog_harness::click(d, IDOK);
        });
    });
    key('A');
    EXPECT_EQ(caption, "Zephlume ScreenSaver Version 1.0.2.1");
    EXPECT_TRUE(ended());
}

TEST_F(PasswordTest, TheWakeUpFieldTakesAtMost19TypedCharacters) {
    store("secret");
    start_saver();
    std::string typed;
    dialog_harness::when_idle([&typed](HWND) {
        harness::type("abcdefghijklmnopqrstuvwxyz");
        dialog_harness::when_idle([&typed](HWND d) {
            typed = dialog_harness::text(d, id_password_entry);
            dialog_harness::click(d, IDCANCEL);
        });
    });
    key('A');
    EXPECT_EQ(typed, "abcdefghijklmnopqrs");
}

TEST_F(PasswordTest, WrongEntryOrCancelKeepsTheSaverRunning) {
    store("secret");
    start_saver();
    for (bool cancel : {false, true}) {
        dialog_harness::when_idle([cancel](HWND d) {
            if (!cancel) dialog_harness::set_text(d, id_password_entry, "secrets");
            dialog_harness::click(d, cancel ? IDCANCEL : IDOK);
        });
        key(VK_SPACE);
        EXPECT_FALSE(ended()) << (cancel ? "cancel" : "wrong entry");
        EXPECT_TRUE(window->drawing_enabled);
        EXPECT_FALSE(dialog_open);
    }
    // The picture goes on at the next paint.
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, window->hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PasswordTest, TheMouseMovesFreelyWhileTheDialogIsOpen) {
    store("secret");
    profile_write(key_hide_mouse, "yes");
    start_saver();
    EXPECT_FALSE(harness::cursor_visible());
    dialog_harness::when_idle([](HWND) {
        EXPECT_TRUE(harness::cursor_visible());
        harness::mouse_move(600, 20);
        harness::mouse_move(10, 470);
        input_mouse_button(WM_RBUTTONDOWN, 10, 470);
        dialog_harness::when_idle([](HWND d) { dialog_harness::click(d, IDCANCEL); });
    });
    input_mouse_button(WM_LBUTTONDOWN, 320, 240);
    pump_input();
    EXPECT_FALSE(ended());
    EXPECT_FALSE(harness::cursor_visible());
    // The reference point moved with the cursor: a small move now is no jump.
    POINT now;
    GetCursorPos(&now);
    harness::mouse_move(static_cast<INT>(now.x + 5), now.y);
    pump_input();
    EXPECT_FALSE(ended());
}

// The field takes as many characters as the stored password has (typing
// on beyond it does nothing), and capitals stored by a hand edit match
// the lowered entry.
TEST_F(PasswordTest, ALongOrCapitalStoredPasswordCanBeTypedAtWakeUp) {
    struct Case {
        const char* stored;
        std::string typed;
    } cases[] = {{long_password, std::string(long_password) + "extra"}, {"SeCret", "SECRET"}};
    for (const Case& c : cases) {
        profile_write(key_password, scrambled(c.stored).c_str());
        start_saver();
        dialog_harness::when_idle([&c](HWND) {
            harness::type(c.typed);
            dialog_harness::when_idle([](HWND d) { dialog_harness::click(d, IDOK); });
        });
        key('A');
        EXPECT_TRUE(ended()) << c.stored;
        close_saver();
    }
}

// With a password the saver asks for all keyboard and pointer input of
// the desktop, without one it never does; a password removed through the
// options dialog lets it go, and so does the end of the saver.
TEST_F(PasswordTest, TheSaverGrabsInputOnlyWhileItHasAPassword) {
    start_saver();
    EXPECT_FALSE(harness::input_grabbed());
    close_saver();
    store("secret");
    start_saver();
    EXPECT_TRUE(harness::input_grabbed());
    profile_remove(key_password);
    window->load_options();
    EXPECT_FALSE(harness::input_grabbed());
    store("secret");
    window->load_options();
    EXPECT_TRUE(harness::input_grabbed());
    close_saver();
    EXPECT_FALSE(harness::input_grabbed());
}

TEST_F(PasswordTest, WithoutAPasswordInputClosesAtOnce) {
    start_saver();
    dialog_harness::arm();
    key('A');
    EXPECT_TRUE(ended());
    EXPECT_TRUE(dialog_harness::stalls().empty());
}

}  // namespace
