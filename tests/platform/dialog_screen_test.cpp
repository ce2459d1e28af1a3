// What dialogs do to the screen: drawn over their owner in colours no
// palette can change, the pixels under them given back exactly; dialogs and
// message boxes without an owner on a surface of their own; the dialog font
// and what happens without it.
#include <cstdlib>
#include <set>

#include "platform/dialog/font.h"
#include "platform/gdi/state.h"
#include "platform/user/message_box.h"
#include "tests/platform/dialog_test_support.h"

namespace dialog_test {
namespace {

// Opens modal dialogs and message boxes on a headless 640 x 480 display and compares raw pixels
// before, during and after them. A modal call returns only when its box ends, so tests queue
// callbacks with dh::when_idle first; these run one per idle moment, in order, do the checks and
// press the key that closes the box. picture_window draws the owner, whole_screen takes the
// snapshots, and run opens a template with recording_proc unless told otherwise. The palette
// handle, g_seen, the message box hook and the font variable outlive a single call, so order and
// clean-up matter.
HPALETTE g_picture_palette = 0;

// A full-screen window with a picture: a realised palette of 236 colours
// and every pixel set to one of them, as the saver leaves the screen.
HWND picture_window() {
    HWND owner = make_owner("DialogScreenOwner");
    harness::pump();
    HDC dc = GetDC(owner);
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 236;
    // Entry 10 becomes (10, 245, 5). Red and green add up to 255 in every entry, which a later
    // test relies on, and PC_RESERVED is what lets AnimatePalette change the entries.
    for (int i = 0; i < 236; ++i)
        lp.palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                             static_cast<BYTE>(i / 2), PC_RESERVED};
    HPALETTE pal = CreatePalette(&lp);
    // Kept globally because the palette test animates it from inside a dialog callback, where the
    // local handle is out of reach.
    g_picture_palette = pal;
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    // Pixel (100, 50) gets index 850 % 236 = 142. A step right adds 7 and a step down adds 3, so a
    // restore that is off by one pixel shows up as a difference.
    for (INT y = 0; y < 480; ++y)
        for (INT x = 0; x < 640; ++x)
            SetPixel(dc, x, y, PALETTEINDEX(static_cast<WORD>((x * 7 + y * 3) % 236)));
    ReleaseDC(owner, dc);
    return owner;
}

// Reads raw screen values row by row into one block; pixel (x, y) lies at y * 640 + x, the index
// the tests use as well.
std::vector<uint32_t> whole_screen() {
    std::vector<uint32_t> px(640 * 480);
    for (INT y = 0; y < 480; ++y) screen_read_row(0, y, 640, &px[static_cast<size_t>(y) * 640]);
    return px;
}

struct KindCase {
    DisplayKind kind;
    const char* name;
};

class OverTheScreen : public DialogFixture, public ::testing::WithParamInterface<KindCase> {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The base fixture has already started a default display and registered the resources.
        // This starts the kind under test over it without registering again, so the templates must
        // still be found afterwards.
        harness::start(GetParam().kind);
    }
};

TEST_P(OverTheScreen, DialogRestoresExactlyThePixelsUnderIt) {
    HWND owner = picture_window();
    std::vector<uint32_t> before = whole_screen();
    dh::when_idle([&](HWND dlg) {
        RECT r;
        GetWindowRect(dlg, &r);
        std::vector<uint32_t> now = whole_screen();
        const ui::Canvas* pic = dh::picture(dlg);
        ASSERT_NE(pic, nullptr);
        size_t changed_inside = 0, changed_outside = 0;
        for (INT y = 0; y < 480; ++y)
            for (INT x = 0; x < 640; ++x) {
                size_t i = static_cast<size_t>(y) * 640 + x;
                // Right and bottom edges are exclusive, as in any RECT, so a dialog 200 wide
                // covers x from left to left + 199.
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (inside) {
                    // The screen shows the dialog's picture there.
                    EXPECT_EQ(now[i], pic->at(x - r.left, y - r.top));
                    // Adds 1 for each changed pixel. A total of zero would mean that the dialog
                    // never reached the screen, and the restore check at the end would prove
                    // nothing.
                    changed_inside += now[i] != before[i];
                } else {
                    changed_outside += now[i] != before[i];
                }
            }
        EXPECT_GT(changed_inside, 0u);
        EXPECT_EQ(changed_outside, 0u);
        harness::type("pw");  // changes the picture while it is up
    });
    // A second callback, so that the typed letters have been handled and drawn before Escape
    // closes the dialog. The pixels given back must be those from before opening, whatever was
    // redrawn since.
    dh::when_idle([](HWND) { harness::press(VK_ESCAPE); });
    run("PASSWORD", owner);
    EXPECT_TRUE(whole_screen() == before);
}

// Something drawn over an open dialog is painted over again at the
// dialog's next message.
TEST_P(OverTheScreen, DialogRepairsWhatWasDrawnOverIt) {
    HWND owner = picture_window();
    INT x = 0, y = 0;
    uint32_t dialog_value = 0;
    dh::when_idle([&](HWND dlg) {
        RECT r;
        GetWindowRect(dlg, &r);
        // A point well inside the dialog: 30 pixels from its left edge and 10 above its exclusive
        // bottom edge.
        x = static_cast<INT>(r.left + 30);
        y = static_cast<INT>(r.bottom - 10);
        dialog_value = screen_read_raw(x, y);
        // Flipping the lowest bit gives a value that is sure to differ, such as 6 for 7, and that
        // still fits a 16-colour screen.
        screen_write_raw(x, y, dialog_value ^ 1);
        // WM_NULL asks for nothing, so a repair seen in the next callback comes from handling a
        // message at all, not from a paint request.
        PostMessage(dlg, WM_NULL, 0, 0);
    });
    dh::when_idle([&](HWND) {
        EXPECT_EQ(screen_read_raw(x, y), dialog_value);
        harness::press(VK_ESCAPE);
    });
    run("PASSWORD", owner);
}

TEST_P(OverTheScreen, NestedDialogsGiveBackTheirPixelsInTurn) {
    HWND owner = picture_window();
    std::vector<uint32_t> before = whole_screen();
    // Opens the second dialog from within the first one's command handler, so the outer call is
    // still on the stack while the inner one runs. Everything else goes to recording_proc, which
    // ends the outer dialog on Escape.
    auto options = [](HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        if (message == WM_COMMAND && wparam == res::id_password_button) {
            DialogBox(0, "SETUP_PASSWORD", dlg, recording_proc);
            return TRUE;
        }
        return recording_proc(dlg, message, wparam, lparam);
    };
    // The click enters the inner dialog's own loop. The next callback therefore gets the inner
    // window, and the third gets the outer one again once the inner has ended.
    dh::when_idle([&](HWND dlg) { dh::click(dlg, res::id_password_button); });
    dh::when_idle([](HWND inner) {
        RECT r, o;
        GetWindowRect(inner, &r);
        GetWindowRect(GetParent(inner), &o);
        // By the templates the inner dialog starts 21 units down and is 142 high, which reaches
        // 163, while the outer is only 122 high. Without this overhang no picture pixels would be
        // covered by the inner dialog alone.
        EXPECT_GT(r.bottom, o.bottom);  // the case worth testing
        harness::press(VK_ESCAPE);
    });
    dh::when_idle([&](HWND outer) {
        // The inner dialog reached past the outer one; there the picture is back.
        RECT r;
        GetWindowRect(outer, &r);
        std::vector<uint32_t> now = whole_screen();
        size_t differ = 0;
        for (INT y = 0; y < 480; ++y)
            for (INT x = 0; x < 640; ++x) {
                // Pixels under the outer dialog still show that dialog, so only the rest can be
                // compared with the picture.
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) continue;
                size_t i = static_cast<size_t>(y) * 640 + x;
                differ += now[i] != before[i];
            }
        EXPECT_EQ(differ, 0u);
        harness::press(VK_ESCAPE);
    });
    run("REG_OPTIONS", owner, options);
    EXPECT_TRUE(whole_screen() == before);
}

// Runs the three tests above once per display kind, nine runs in all; the lambda makes the kind's
// name the suffix of the test name, as in /vga256.
INSTANTIATE_TEST_SUITE_P(Displays, OverTheScreen,
                         ::testing::Values(KindCase{DisplayKind::vga256, "vga256"},
                                           KindCase{DisplayKind::truecolour, "truecolour"},
                                           KindCase{DisplayKind::vga16, "vga16"}),
                         [](const auto& info) { return std::string(info.param.name); });

using Screen = DialogFixture;

// On vga256 a dialog uses only the static slots, so a cycling palette
// never changes it.
TEST_F(Screen, Vga256DialogUsesOnlyStaticSlots) {
    HWND owner = picture_window();
    dh::when_idle([](HWND dlg) {
        const ui::Canvas* pic = dh::picture(dlg);
        std::set<uint32_t> used(pic->pixels().begin(), pic->pixels().end());
        // Of 256 slots, 0 to 9 and 246 to 255 are the 20 static ones; the 236 between them are
        // left for the picture's palette.
        for (uint32_t v : used) EXPECT_TRUE(v <= 9 || v >= 246) << "slot " << v;
        EXPECT_TRUE(used.count(7));  // the grey face
        // The picture's palette cycles under the open dialog: the picture
        // changes colour, the dialog does not.
        RECT r;
        GetWindowRect(dlg, &r);
        // Two points on the same row: one on the dialog's grey face near the bottom, the other 5
        // pixels beyond its right edge, on the picture.
        INT fx = static_cast<INT>(r.left + 20), fy = static_cast<INT>(r.bottom - 8);
        COLORREF outside = harness::rgb_at(static_cast<INT>(r.right + 5), fy);
        PALETTEENTRY changed[236];
        // No picture colour can equal (1, 2, 3), since red and green there add up to 255, so the
        // outside point is bound to change colour.
        for (auto& e : changed) e = {1, 2, 3, PC_RESERVED};
        AnimatePalette(g_picture_palette, 0, 236, changed);
        EXPECT_EQ(harness::rgb_at(fx, fy), RGB(192, 192, 192));
        EXPECT_NE(harness::rgb_at(static_cast<INT>(r.right + 5), fy), outside);
        harness::press(VK_ESCAPE);
    });
    run("REG_OPTIONS", owner);
}

// Configuration mode: nothing on the screen, no owner.
TEST_F(Screen, DialogWithoutOwnerOrScreenGetsASurfaceOfItsOwn) {
    std::vector<uint32_t> before = whole_screen();
    // The version is compared as well as the pixels, because a dialog drawn on the screen and then
    // neatly removed would leave the pixels equal.
    uint64_t version = current_frame().pixels_version;
    dh::when_idle([](HWND dlg) {
        EXPECT_FALSE(dh::on_screen(dlg));
        const ui::Canvas* pic = dh::picture(dlg);
        ASSERT_NE(pic, nullptr);
        RECT r;
        GetWindowRect(dlg, &r);
        EXPECT_EQ(pic->width(), r.right - r.left);
        EXPECT_EQ(pic->height(), r.bottom - r.top);
        // Its own picture still has the look: the navy caption bar.
        EXPECT_EQ(raw_colour(pic->at(pic->width() / 2, ui::dialog_border() + 1)), RGB(0, 0, 128));
        harness::press(VK_ESCAPE);
    });
    run("SETUP_PASSWORD", 0);
    EXPECT_EQ(current_frame().pixels_version, version);
    EXPECT_TRUE(whole_screen() == before);
}

// A backend that keeps what it is given of surfaces of their own.
class SurfaceBackend : public DisplayBackend {
  public:
    // One call of present_surface, boiled down to values of its own, so that it can be checked
    // after the view has gone.
    struct Shown {
        uint32_t id;
        HWND hwnd;
        int width, height;
        COLORREF middle;
        std::string title;
    };
    void present(const FrameView&) override {}
    void pump_input() override {}
    void wait_input(int) override {}
    void show_cursor(bool) override {}
    void beep() override {}
    // So long an interval that no refresh falls due by itself during a test; surfaces arrive when
    // present_if_due(true) forces them.
    int refresh_us() const override { return 1000000000; }  // only when forced
    // Samples the middle column of the sixth row from the bottom, which is dialog face rather than
    // caption. For 300 x 200 the index is 194 * 300 + 150 = 58350.
    void present_surface(const SurfaceView& s) override {
        shown.push_back({s.id, s.hwnd, s.width, s.height,
                         s.rgb[static_cast<size_t>(s.height - 6) * s.width + s.width / 2],
                         s.title});
    }
    void close_surface(uint32_t id) override { closed.push_back(id); }
    std::vector<Shown> shown;
    std::vector<uint32_t> closed;
};

TEST_F(Screen, SurfaceOfItsOwnReachesTheBackendAndGoesWithTheDialog) {
    auto owned = std::make_unique<SurfaceBackend>();
    // Taken before the move, since owned is empty afterwards. The display owns the backend, so
    // this pointer may be used only while that display runs.
    SurfaceBackend* backend = owned.get();
    start_display(DisplayConfig{}, std::move(owned));
    res::register_resources();
    HWND seen = 0;
    dh::when_idle([&](HWND dlg) {
        seen = dlg;
        SetWindowText(dlg, "Zephlume ScreenSaver Version 1.0.2.1");
        PostMessage(dlg, WM_NULL, 0, 0);
    });
    dh::when_idle([&](HWND dlg) {
        present_if_due(true);
        ASSERT_FALSE(backend->shown.empty());
        // A copy, not a reference: another present could grow the vector and move its elements.
        const SurfaceBackend::Shown s = backend->shown.back();
        EXPECT_EQ(s.hwnd, dlg);
        RECT r;
        GetWindowRect(dlg, &r);
        EXPECT_EQ(s.width, r.right - r.left);
        EXPECT_EQ(s.height, r.bottom - r.top);
        EXPECT_EQ(s.middle, RGB(192, 192, 192));
        EXPECT_EQ(s.title, "Zephlume ScreenSaver Version 1.0.2.1");
        size_t count = backend->shown.size();
        present_if_due(true);  // nothing new: not shown again
        EXPECT_EQ(backend->shown.size(), count);
        harness::press(VK_ESCAPE);
    });
    run("REG_OPTIONS");
    // Read after run has returned: ending the dialog must close its surface exactly once, under
    // the id it was shown with.
    ASSERT_EQ(backend->closed.size(), 1u);
    EXPECT_EQ(backend->closed[0], backend->shown[0].id);
    EXPECT_NE(seen, 0);
}

// A message box without owner over the running saver shows on the screen.
TEST_F(Screen, OwnerlessBoxOverAWindowIsDrawnOnTheScreen) {
    HWND saver = picture_window();
    // The two flags make the zero position and size count for nothing; only the stacking order
    // changes.
    SetWindowPos(saver, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::vector<uint32_t> before = whole_screen();
    // Puts the real box behind MessageBox. The hook is global, so each test that sets it puts
    // nullptr back at its end.
    set_message_box_show(dlg::show_message_box);
    dh::when_idle([&](HWND box) {
        EXPECT_TRUE(dh::on_screen(box));
        EXPECT_TRUE(IsWindowEnabled(saver));  // not its owner
        EXPECT_FALSE(whole_screen() == before);
        // Above the topmost saver for the mouse too, as it is drawn.
        dh::click(box, IDOK);
    });
    EXPECT_EQ(MessageBox(0, "Enter old password", "Quorvent", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_TRUE(whole_screen() == before);
    set_message_box_show(nullptr);
}

// ------------------------------------------------------------ message box
TEST_F(Screen, RealMessageBoxIsRecordedShownAndAnswered) {
    set_message_box_show(dlg::show_message_box);
    // A box type, the key that answers it, whether Alt is held, and the result expected. With OK
    // as the only button, Escape counts as OK; with OK and Cancel it is Cancel.
    struct Case {
        UINT type;
        WPARAM key;
        bool alt;
        INT result;
    } cases[] = {
        {MB_OK | MB_ICONSTOP, VK_RETURN, false, IDOK},
        {MB_OK, VK_ESCAPE, false, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, VK_ESCAPE, false, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, 'N', false, IDNO},
        {MB_YESNO, 'Y', true, IDYES},
    };
    for (const Case& c : cases) {
        dh::when_idle([&](HWND box) {
            EXPECT_EQ(dh::template_name(box), "");
            EXPECT_EQ(dlg::window_text(box), "Quorvent");
            EXPECT_FALSE(dh::on_screen(box));
            harness::press(c.key, harness::Mods{false, false, c.alt});
        });
        EXPECT_EQ(MessageBox(0, "Old password is not correct", "Quorvent", c.type), c.result)
            << c.type;
    }
    // The record grows over the whole loop, one entry per case in order, so index 3 is the box
    // answered with N.
    ASSERT_EQ(message_box_calls().size(), std::size(cases));
    EXPECT_EQ(message_box_calls()[0].text, "Old password is not correct");
    EXPECT_EQ(message_box_calls()[3].result, IDNO);
    set_message_box_show(nullptr);
}

TEST_F(Screen, MessageBoxFromADialogHandlerNestsOverIt) {
    set_message_box_show(dlg::show_message_box);
    auto complains = [](HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        if (message == WM_COMMAND && wparam == IDOK) {
            // Recorded by hand, because this branch returns before recording_proc could do it.
            g_seen.commands.push_back({IDOK, 0});
            MessageBox(0, "Enter new password", "Quorvent", MB_OK | MB_ICONSTOP);
            return TRUE;  // stays open
        }
        return recording_proc(dlg, message, wparam, lparam);
    };
    // Three callbacks for three stages: Return presses the dialog's OK and opens the box, Return
    // answers the box, and Escape ends the dialog, which must still be there.
    dh::when_idle([](HWND) { harness::press(VK_RETURN); });
    dh::when_idle([](HWND box) {
        EXPECT_EQ(dh::template_name(box), "");
        harness::press(VK_RETURN);
    });
    dh::when_idle([](HWND dlg) {
        EXPECT_EQ(dh::template_name(dlg), "SETUP_PASSWORD");
        harness::press(VK_ESCAPE);
    });
    EXPECT_EQ(run("SETUP_PASSWORD", 0, complains), 0);
    EXPECT_EQ(message_box_calls().size(), 1u);
    set_message_box_show(nullptr);
}

// The change dialog's manner: a message, then the focus to the field at fault.
TEST_F(Screen, FocusSetAfterAMessageBoxStaysWhereItWasPut) {
    set_message_box_show(dlg::show_message_box);
    auto complains = [](HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        if (message == WM_COMMAND && wparam == IDOK) {
            MessageBox(0, "Retyped password is not the same as the new password", "Quorvent",
                       MB_ICONSTOP);
            // Runs after the box has closed, so whatever focus the closing box gives back must not
            // override this choice later.
            SetFocus(GetDlgItem(dlg, 124));
            return TRUE;
        }
        return recording_proc(dlg, message, wparam, lparam);
    };
    INT focus = 0;
    dh::when_idle([](HWND) { harness::press(VK_RETURN); });
    dh::when_idle([](HWND) { harness::press(VK_RETURN); });
    INT after_reactivation = 0;
    dh::when_idle([&](HWND dlg) {
        focus = dh::focus_id(dlg);
        // Another window takes the activation and gives it back (a host
        // window manager does so when the box's window goes).
        WNDCLASS wc{};
        wc.lpfnWndProc = plain_window;
        wc.lpszClassName = "DialogFocusThief";
        RegisterClass(&wc);
        HWND other = CreateWindowEx(0, "DialogFocusThief", "", WS_POPUP | WS_VISIBLE, 600, 0, 10,
                                    10, 0, 0, 0, 0);
        SetActiveWindow(other);
        SetActiveWindow(dlg);
        // On reactivation the dialog must return to the field that had the focus, not start again
        // at its first control, 128.
        after_reactivation = dh::focus_id(dlg);
        DestroyWindow(other);
        harness::press(VK_ESCAPE);
    });
    run("SETUP_PASSWORD", 0, complains);
    EXPECT_EQ(focus, 124);
    EXPECT_EQ(after_reactivation, 124);
    set_message_box_show(nullptr);
}

// ------------------------------------------------------------------ font
TEST_F(Screen, DialogUnitsFollowTheFontsAverageWidthAndHeight) {
    DialogBaseUnits b = dialog_base_units();
    EXPECT_EQ(b.x, ui::dialog_font().average_width());
    EXPECT_EQ(b.y, ui::dialog_font().height());
    // With base units of 6 x 13 this gives left 180, top 71, width 69 and height 22. Sizes are
    // scaled by themselves: scaling the lower edge, 58, to 94 and subtracting 71 would give 23.
    RECT r = dialog_units_to_pixels(120, 44, 46, 14);
    EXPECT_EQ(r.left, 120 * b.x / 4);
    EXPECT_EQ(r.top, 44 * b.y / 8);
    EXPECT_EQ(r.right - r.left, 46 * b.x / 4);
    EXPECT_EQ(r.bottom - r.top, 14 * b.y / 8);
    dh::when_idle([b](HWND dlg) {
        // Save at 120, 4, 46 x 14 inside the client area under the caption.
        RECT save = dh::control_rect(dlg, IDOK);
        int top = ui::dialog_border() + ui::caption_height() + 1;
        EXPECT_EQ(save.left, ui::dialog_border() + 120 * b.x / 4);
        EXPECT_EQ(save.top, top + 4 * b.y / 8);
        EXPECT_EQ(save.right - save.left, 46 * b.x / 4);
        EXPECT_EQ(save.bottom - save.top, 14 * b.y / 8);
        RECT whole;
        GetWindowRect(dlg, &whole);
        // The template's 178 x 122 is the client area alone. Borders are added on both sides, and
        // the caption with its extra line on top.
        EXPECT_EQ(whole.right - whole.left, 178 * b.x / 4 + 2 * ui::dialog_border());
        EXPECT_EQ(whole.bottom - whole.top, 122 * b.y / 8 + top + ui::dialog_border());
        harness::press(VK_ESCAPE);
    });
    run("REG_OPTIONS");
}

// Lets a test change ZEPHLUME_FONT and puts it back afterwards. had_ tells a variable that was
// unset from one that was empty, and the value is copied because setenv may invalidate what getenv
// returned. The font is reset last, so that the next use follows the restored setting.
class FontChoice : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        const char* old = std::getenv("ZEPHLUME_FONT");
        saved_ = old ? old : "";
        had_ = old != nullptr;
    }
    void TearDown() override {
        if (had_)
            setenv("ZEPHLUME_FONT", saved_.c_str(), 1);
        else
            unsetenv("ZEPHLUME_FONT");
        ui::reset_dialog_font();
        DialogFixture::TearDown();
    }
    std::string saved_;
    bool had_ = false;
};

TEST_F(FontChoice, MissingFontSaysSoOnceAndDialogsStillWork) {
    for (const char* missing : {"/nonexistent/zephlume-font.ttf", "No Such Typeface Zq"}) {
        setenv("ZEPHLUME_FONT", missing, 1);
        ui::reset_dialog_font();
        // The font is loaded at its first use after the reset, so capturing from here on catches
        // the message.
        testing::internal::CaptureStderr();
        dh::when_idle([](HWND) {
            harness::type("ok");
            harness::press(VK_RETURN);
        });
        EXPECT_EQ(run("PASSWORD"), 1);
        dh::when_idle([](HWND) { harness::press(VK_ESCAPE); });
        run("REG_OPTIONS");
        std::string err = testing::internal::GetCapturedStderr();
        // Two dialogs were opened since the reset, yet only one line may appear.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(missing), std::string::npos) << err;
        EXPECT_TRUE(ui::dialog_font().is_builtin());
        // Still the first dialog's text: the second ended by Escape, and recording_proc stores the
        // entry only on OK.
        EXPECT_EQ(g_seen.entry, "ok");
        // The built-in face has real glyphs with ink.
        const ui::Glyph& a = ui::dialog_font().glyph('A');
        EXPECT_GT(std::count(a.bits.begin(), a.bits.end(), 1), 5);
    }
}

TEST_F(FontChoice, NamedFontAndSizeChangeTheDialogUnits) {
    setenv("ZEPHLUME_FONT", "DejaVu Sans:pixelsize=18", 1);
    ui::reset_dialog_font();
    // The built-in face takes over when the named one is missing, and its size would say nothing
    // about the request. TearDown restores the variable after a skip too.
    if (ui::dialog_font().is_builtin()) GTEST_SKIP() << "DejaVu Sans is not installed here";
    DialogBaseUnits big = dialog_base_units();
    unsetenv("ZEPHLUME_FONT");
    ui::reset_dialog_font();
    DialogBaseUnits normal = dialog_base_units();
    EXPECT_GT(big.x, normal.x);
    EXPECT_GT(big.y, normal.y);
}

TEST_F(FontChoice, DefaultIsDejaVuSansThroughFontconfig) {
    unsetenv("ZEPHLUME_FONT");
    ui::reset_dialog_font();
    const ui::Font& f = ui::dialog_font();
    if (f.is_builtin()) GTEST_SKIP() << "DejaVu Sans is not installed here";
    EXPECT_NE(f.description().find("DejaVu Sans"), std::string::npos);
    // Loose lower bounds, as exact sizes depend on the installed font and its rendering.
    EXPECT_GT(f.average_width(), 3);
    EXPECT_GT(f.height(), 8);
}

}  // namespace
}  // namespace dialog_test
