// The program's resources as the platform finds them: the three dialog
// layouts control by control, the version string, the icon and the module
// description. The expected values are written out here, not taken from
// resources/ids.h, so a changed id or a moved control shows.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/resource_table.h"
#include "platform/testing/harness.h"
#include "resources/resources.h"

namespace {

using namespace w16;

// Checks the registered resources against values written out by hand. kLayouts holds one Layout
// per dialog with its Items; the parameterised test looks each up by name and compares it field by
// field, using kind_of to turn a control's class and style bits into a Kind. Two plain tests cover
// name lookup, the version string, the icon and the module description. Resources must be
// registered before any lookup, so every test or its fixture does that first.
enum class Kind { check_box, default_button, button, label, edit, masked_edit, icon };

// One expected control. Position and size are in dialog units, not pixels, and an ampersand in the
// text marks the letter used with Alt. For an icon the text is the name of the icon resource.
struct Item {
    INT id;
    Kind kind;
    const char* text;
    INT x, y, cx, cy;
};

struct Layout {
    const char* name;
    INT x, y, cx, cy;
    bool system_menu;
    // The order counts: the test compares by index, so two controls that changed places fail even
    // if nothing else about them differs.
    std::vector<Item> items;  // in tab order
};

const Layout kLayouts[] = {
    {"REG_OPTIONS",
     3,
     14,
     178,
     122,
     false,
     {{201, Kind::check_box, "Hide &Mouse Cursor:", 10, 2, 100, 12},
      {210, Kind::check_box, "Ignore Mouse for &Wake-up:", 10, 14, 100, 12},
      {212, Kind::check_box, "Sta&y on Top", 10, 26, 100, 12},
      {1, Kind::default_button, "&Save", 120, 4, 46, 14},
      {126, Kind::button, "&Password...", 120, 24, 46, 14},
      {2, Kind::button, "&Cancel", 120, 44, 46, 14}}},
    {"PASSWORD",
     100,
     100,
     174,
     87,
     false,
     {{IDC_STATIC, Kind::icon, "App_Icon", 13, 22, 16, 16},
      {IDC_STATIC, Kind::label, "&Password:", 55, 22, 34, 8},
      {104, Kind::edit, "", 99, 20, 43, 12},
      {1, Kind::default_button, "&OK", 54, 51, 28, 14},
      {2, Kind::button, "&Cancel", 116, 51, 28, 14}}},
    {"SETUP_PASSWORD",
     20,
     21,
     190,
     142,
     true,
     {{128, Kind::check_box, "&Password Protected", 12, 6, 78, 10},
      {129, Kind::label, "O&ld Password:", 12, 26, 80, 14},
      {123, Kind::masked_edit, "", 92, 26, 80, 14},
      {130, Kind::label, "&New Password:", 12, 44, 80, 14},
      {124, Kind::masked_edit, "", 92, 44, 80, 14},
      {131, Kind::label, "&Retype New Password:", 12, 62, 80, 14},
      {125, Kind::masked_edit, "", 92, 62, 80, 14},
      {1, Kind::default_button, "&OK", 14, 86, 40, 14},
      {2, Kind::button, "&Cancel", 90, 86, 40, 14}}},
};

// Compares the whole type field instead of testing bits, since button types are numbers: an
// automatic check box is 3 and a default push button 1, so a test for bit 1 would take one for the
// other.
Kind kind_of(const DialogItem& item) {
    std::string cls = item.class_name;
    if (cls == "BUTTON") {
        DWORD type = item.style & BS_TYPEMASK;
        // A check box counts only with its text on the left; without BS_LEFTTEXT it matches
        // nothing here and falls through to the end.
        if (type == BS_AUTOCHECKBOX && (item.style & BS_LEFTTEXT)) return Kind::check_box;
        if (type == BS_DEFPUSHBUTTON) return Kind::default_button;
        if (type == BS_PUSHBUTTON) return Kind::button;
    }
    if (cls == "STATIC") return (item.style & 0x0F) == SS_ICON ? Kind::icon : Kind::label;
    if (cls == "EDIT") return (item.style & ES_PASSWORD) ? Kind::masked_edit : Kind::edit;
    // Not the value of any enumerator, so an unforeseen control fails the comparison instead of
    // passing as some other kind.
    return static_cast<Kind>(-1);
}

class Templates : public ::testing::TestWithParam<Layout> {
  protected:
    void SetUp() override { res::register_resources(); }
};

TEST_P(Templates, MatchTheLayoutControlByControl) {
    const Layout& want = GetParam();
    const DialogTemplate* t = find_dialog(want.name);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->caption, "Zephlume ScreenSaver");
    EXPECT_EQ(t->x, want.x);
    EXPECT_EQ(t->y, want.y);
    EXPECT_EQ(t->cx, want.cx);
    EXPECT_EQ(t->cy, want.cy);
    EXPECT_TRUE(t->style & DS_MODALFRAME);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Testing for nonzero would accept a dialog
    // with a border and no caption.
    EXPECT_EQ(t->style & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ((t->style & WS_SYSMENU) != 0, want.system_menu);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(t->items.size(), want.items.size());
    for (size_t i = 0; i < want.items.size(); ++i) {
        const DialogItem& got = t->items[i];
        const Item& w = want.items[i];
        // Names the control in each failure message, for example "REG_OPTIONS item 3 &Save".
        SCOPED_TRACE(std::string(want.name) + " item " + std::to_string(i) + " " + w.text);
        EXPECT_EQ(got.id, w.id);
        EXPECT_EQ(kind_of(got), w.kind);
        EXPECT_STREQ(got.text, w.text);
        EXPECT_EQ(got.x, w.x);
        EXPECT_EQ(got.y, w.y);
        EXPECT_EQ(got.cx, w.cx);
        EXPECT_EQ(got.cy, w.cy);
        // Whatever the user works takes the focus by Tab; labels do not.
        bool takes_focus = w.kind != Kind::label && w.kind != Kind::icon;
        EXPECT_EQ((got.style & WS_TABSTOP) != 0, takes_focus);
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, Templates, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resources, TemplateNamesAreFoundWithoutRegardToCase) {
    res::register_resources();
    EXPECT_EQ(find_dialog("reg_options"), find_dialog("REG_OPTIONS"));
    EXPECT_EQ(find_dialog("Setup_Password"), find_dialog("SETUP_PASSWORD"));
    // Begins with the whole of PASSWORD, so a lookup that compared only the beginning would
    // wrongly find it.
    EXPECT_EQ(find_dialog("PASSWORDS"), nullptr);
}

TEST(Resources, VersionStringIconAndModuleDescription) {
    harness::start();
    res::register_resources();
    res::register_resources();  // twice is harmless
    char buffer[257];
    EXPECT_EQ(LoadString(0, 2001, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "1.0.2.1");
    EXPECT_STREQ(module_description(), "SCRNSAVE : Zephlume");

    HICON upper = LoadIcon(0, "APP_ICON");
    ASSERT_NE(upper, 0);
    // Equal handles show that both spellings lead to the same icon, whatever the case of the name.
    EXPECT_EQ(LoadIcon(0, "App_Icon"), upper);
    const IconImage* icon = icon_image(upper);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    std::set<int> colours;
    for (int i = 0; i < 32 * 32; ++i) {
        // Pixels are indices into 16 colours, so 15 is the highest allowed.
        EXPECT_LT(icon->pixels[i], 16);
        colours.insert(icon->pixels[i]);
    }
    EXPECT_GT(colours.size(), 4u);  // a picture, not a blank
    harness::stop();
}

}  // namespace
