// Dialogs over a large screen: laid out as on a screen `dialog_scale` times
// smaller and each pixel drawn as a square of screen pixels, the mouse
// finding the controls where they show, the pixels under them given back
// exactly. On a screen near 640 x 480 nothing of that changes.
#include <string>
#include <vector>

#include "platform/gdi/dialog_scale.h"
#include "platform/user/message_box.h"
#include "tests/platform/dialog_test_support.h"

namespace dialog_test {
namespace {

TEST(DialogScale, LargestWholeFactorAtWhich640x480Fits) {
    struct Case {
        int width, height, scale;
    } cases[] = {
        {64, 48, 1},     {640, 480, 1},  {1279, 959, 1},  {1280, 959, 1},  {1280, 960, 2},
        {1920, 1080, 2}, {1920, 480, 1}, {2560, 1440, 3}, {3840, 2160, 4}, {2880, 1620, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

// What a dialog over the screen showed, and what clicks in it did.
struct Look {
    int scale = 0;
    RECT rect{};                   // the dialog's window on the screen
    std::vector<uint32_t> opened;  // the screen under that rectangle, as it opened
    std::vector<uint32_t> typed;   // the same after typing and a click in the entry
    LRESULT selection = 0;         // the entry's EM_GETSEL after the click
    bool restored = false;         // the screen was as before once it closed
    std::string entry;             // what OK read
    // Where the clicks went, in the dialog's own pixels from its corner.
    POINT entry_click{}, ok_click{};
};

std::vector<uint32_t> screen_part(const RECT& r) {
    const int w = r.right - r.left;
    std::vector<uint32_t> px(static_cast<size_t>(w) * (r.bottom - r.top));
    for (INT y = r.top; y < r.bottom; ++y)
        screen_read_row(r.left, y, w, &px[static_cast<size_t>(y - r.top) * w]);
    return px;
}

// A full-screen window under the dialog with a picture of many values.
HWND full_screen_owner(DisplayKind kind, int width, int height) {
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_window;
    wc.lpszClassName = "DialogScaleOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, wc.lpszClassName, "owner", WS_POPUP | WS_VISIBLE, 0, 0,
                                static_cast<INT>(width), static_cast<INT>(height), 0, 0, 0, 0);
    SetFocus(owner);
    harness::pump();
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (INT y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = static_cast<uint32_t>(16 + (x * 7 + y * 3) % 230);
            row[x] = kind == DisplayKind::vga16 ? v % 16 : v;
        }
        screen_write_row(0, y, width, row.data());
    }
    return owner;
}

void click_at(INT x, INT y) {
    input_mouse_move(x, y);
    input_mouse_button(WM_LBUTTONDOWN, x, y);
    input_mouse_button(WM_LBUTTONUP, x, y);
}

struct ScaleCase {
    DisplayKind kind;
    const char* name;
};

class OverALargeScreen : public DialogFixture, public ::testing::WithParamInterface<ScaleCase> {
  protected:
    // The password dialog over a screen of that size: "abcdef" typed, a
    // click just past the second character of the entry, a click on OK.
    // Without `at` the clicks go where the controls' windows are; with it,
    // at the same places of the picture as there, scaled.
    Look password_dialog(int width, int height, const Look* at = nullptr) {
        harness::start(GetParam().kind, width, height);
        const RECT screen{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
        HWND owner = full_screen_owner(GetParam().kind, width, height);
        const std::vector<uint32_t> before = screen_part(screen);
        Look look;
        dh::when_idle([&](HWND dlg) {
            look.scale = dlg::pixel_scale(dlg);
            GetWindowRect(dlg, &look.rect);
            look.opened = screen_part(look.rect);
            harness::type("abcdef");
        });
        dh::when_idle([&](HWND dlg) {
            if (at) {
                look.entry_click = at->entry_click;
                look.ok_click = at->ok_click;
            } else {
                const RECT entry = dh::control_rect(dlg, res::id_password_entry);
                const RECT ok = dh::control_rect(dlg, IDOK);
                const int star = ui::text_width("*", false);
                look.entry_click = {static_cast<INT>(entry.left + 3 + 2 * star + 1),
                                    static_cast<INT>((entry.top + entry.bottom) / 2)};
                look.ok_click = {static_cast<INT>((ok.left + ok.right) / 2),
                                 static_cast<INT>((ok.top + ok.bottom) / 2)};
            }
            // The middle of the screen pixels that show that picture pixel.
            const int s = look.scale, half = s / 2;
            click_at(static_cast<INT>(look.rect.left + s * look.entry_click.x + half),
                     static_cast<INT>(look.rect.top + s * look.entry_click.y + half));
        });
        dh::when_idle([&](HWND dlg) {
            look.selection = SendDlgItemMessage(dlg, res::id_password_entry, EM_GETSEL, 0, 0);
            look.typed = screen_part(look.rect);
            const int s = look.scale, half = s / 2;
            click_at(static_cast<INT>(look.rect.left + s * look.ok_click.x + half),
                     static_cast<INT>(look.rect.top + s * look.ok_click.y + half));
        });
        EXPECT_EQ(run(res::kPasswordDialog, owner), 1) << width << "x" << height;
        look.entry = g_seen.entry;
        look.restored = screen_part(screen) == before;
        return look;
    }
};

// Screen pixels of `big` that are not the pixel of `small` they cover at
// that scale (all of them when the sizes do not match).
size_t pixels_not_repeated(const std::vector<uint32_t>& big, const std::vector<uint32_t>& small,
                           int small_width, int scale) {
    if (big.size() != small.size() * scale * scale) return big.size() + 1;
    const int big_width = small_width * scale;
    size_t wrong = 0;
    for (size_t i = 0; i < big.size(); ++i) {
        const int x = static_cast<int>(i % big_width), y = static_cast<int>(i / big_width);
        wrong += big[i] != small[static_cast<size_t>(y / scale) * small_width + x / scale];
    }
    return wrong;
}

// The same dialog at 1x on 960 x 540, then on screens two and three times
// as large: in the same place in dialog units, its pixels repeated, the
// clicks landing on the same controls, the screen given back.
TEST_P(OverALargeScreen, PasswordDialogIsTheSmallScreensOneScaledUp) {
    const Look small = password_dialog(960, 540);
    ASSERT_EQ(small.scale, 1);
    EXPECT_TRUE(small.restored);
    EXPECT_EQ(small.entry, "abcdef");
    EXPECT_EQ(LOWORD(static_cast<DWORD>(small.selection)), 2);
    const int small_width = small.rect.right - small.rect.left;

    struct Size {
        int width, height, scale;
    } sizes[] = {{1920, 1080, 2}, {2880, 1620, 3}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        g_seen = Seen{};
        const Look big = password_dialog(size.width, size.height, &small);
        ASSERT_EQ(big.scale, size.scale);
        const int s = size.scale;
        EXPECT_EQ(big.rect.left, s * small.rect.left);
        EXPECT_EQ(big.rect.top, s * small.rect.top);
        EXPECT_EQ(big.rect.right, s * small.rect.right);
        EXPECT_EQ(big.rect.bottom, s * small.rect.bottom);
        EXPECT_EQ(pixels_not_repeated(big.opened, small.opened, small_width, s), 0u);
        // The caret went where the click was, and it shows there.
        EXPECT_EQ(big.selection, small.selection);
        EXPECT_EQ(pixels_not_repeated(big.typed, small.typed, small_width, s), 0u);
        EXPECT_EQ(big.entry, "abcdef");  // the click on OK reached it
        EXPECT_TRUE(big.restored);
    }
}

// Every dialog drawn over a large screen shows its picture scaled, also a
// message box without owner over the saver and a dialog opened from
// another; closing each gives the screen back.
TEST_P(OverALargeScreen, EveryDialogOverTheScreenShowsItsPictureScaled) {
    harness::start(GetParam().kind, 1920, 1080);
    const RECT screen{0, 0, 1920, 1080};
    HWND owner = full_screen_owner(GetParam().kind, 1920, 1080);
    const std::vector<uint32_t> before = screen_part(screen);
    size_t checked = 0;
    auto shows_its_picture = [&](HWND dlg) {
        EXPECT_TRUE(dh::on_screen(dlg));
        EXPECT_EQ(dlg::pixel_scale(dlg), 2);
        RECT r;
        GetWindowRect(dlg, &r);
        const ui::Canvas* pic = dh::picture(dlg);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(r.right - r.left, 2 * pic->width());
        EXPECT_EQ(r.bottom - r.top, 2 * pic->height());
        EXPECT_EQ(pixels_not_repeated(screen_part(r), pic->pixels(), pic->width(), 2), 0u);
        ++checked;
    };
    auto options = [](HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        if (message == WM_COMMAND && wparam == res::id_password_button) {
            DialogBox(0, res::kSetupPasswordDialog, dlg, recording_proc);
            return TRUE;
        }
        return recording_proc(dlg, message, wparam, lparam);
    };
    dh::when_idle([&](HWND dlg) {
        shows_its_picture(dlg);
        dh::click(dlg, res::id_password_button);
    });
    dh::when_idle([&](HWND inner) {
        shows_its_picture(inner);
        harness::press(VK_ESCAPE);
    });
    dh::when_idle([&](HWND outer) {
        shows_its_picture(outer);  // whole again where the inner one was
        harness::press(VK_ESCAPE);
    });
    run(res::kOptionsDialog, owner, options);
    EXPECT_TRUE(screen_part(screen) == before);

    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    set_message_box_show(dlg::show_message_box);
    dh::when_idle([&](HWND box) {
        shows_its_picture(box);
        dh::click(box, IDOK);
    });
    EXPECT_EQ(MessageBox(0, "Enter old password", "Quorvent", MB_OK | MB_ICONSTOP), IDOK);
    set_message_box_show(nullptr);
    EXPECT_TRUE(screen_part(screen) == before);
    EXPECT_EQ(checked, 4u);
}

INSTANTIATE_TEST_SUITE_P(Displays, OverALargeScreen,
                         ::testing::Values(ScaleCase{DisplayKind::vga256, "vga256"},
                                           ScaleCase{DisplayKind::truecolour, "truecolour"},
                                           ScaleCase{DisplayKind::vga16, "vga16"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialog_test
