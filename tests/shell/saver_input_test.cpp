// The saver window's input rules: which keys and mouse input end the saver
// and which do not, and its key commands, in scripted sessions on the
// headless display.
#include <vector>

#include "engine/mandel2.h"
#include "shell_fixture.h"

using namespace w16;
using shell_test::ShellTest;

namespace {

// ------------------------------------------------------------ ending keys

struct KeyCase {
    // Becomes the last part of the test's name through the lambda below, so it has to be unique in
    // the table and made of letters, digits or underscores.
    const char* name;
    WPARAM vk;
    harness::Mods mods;
    char character;  // 0: what a US keyboard gives
    bool dead;
    bool ends;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class SaverKeys : public ShellTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SaverKeys, EndTheSaverOrNot) {
    const KeyCase& c = GetParam();
    start_saver();
    if (c.dead) {
        // The press goes in first, with down at its default; clearing down then turns the same
        // struct into the release. Both are in before the queue is pumped.
        KeyInput k;
        k.vk = c.vk;
        k.dead = true;
        k.character = c.character;
        input_key(k);
        k.down = false;
        input_key(k);
        pump_input();
    } else {
        key(c.vk, c.mods, c.character);
    }
    EXPECT_EQ(ended(), c.ends);
    if (c.ends) {
        // pump_input copies the exit code out of WM_QUIT, so this checks the value the window quit
        // with.
        EXPECT_EQ(app.exit_code, 0);
    }
}

// The flags go by position: shift, ctrl, alt.
constexpr harness::Mods none{};
constexpr harness::Mods shift{true, false, false};
constexpr harness::Mods ctrl{false, true, false};
constexpr harness::Mods alt{false, false, true};

// The virtual key alone does not decide. VK_OEM_PLUS ends the saver as a dead key but is a command
// when it gives '+', and with shift held 'Q' ends it while 'P' does not.
INSTANTIATE_TEST_SUITE_P(
    Table, SaverKeys,
    ::testing::Values(
        // Keys that end it.
        KeyCase{"Ctrl", VK_CONTROL, ctrl, 0, false, true},
        KeyCase{"AltAlone", VK_MENU, alt, 0, false, true},
        KeyCase{"AltX", 'X', alt, 0, false, true}, KeyCase{"F10", VK_F10, none, 0, false, true},
        KeyCase{"Esc", VK_ESCAPE, none, 0, false, true},
        KeyCase{"Space", VK_SPACE, none, 0, false, true},
        KeyCase{"Enter", VK_RETURN, none, 0, false, true},
        KeyCase{"LetterA", 'A', none, 0, false, true},
        KeyCase{"CapitalQ", 'Q', shift, 0, false, true},
        KeyCase{"DeadKey", VK_OEM_PLUS, none, '`', true, true},
        // Keys that do nothing.
        KeyCase{"Left", VK_LEFT, none, 0, false, false},
        KeyCase{"Down", VK_DOWN, none, 0, false, false},
        KeyCase{"Shift", VK_SHIFT, shift, 0, false, false},
        KeyCase{"CapsLock", VK_CAPITAL, none, 0, false, false},
        KeyCase{"F1", VK_F1, none, 0, false, false}, KeyCase{"F4", VK_F4, none, 0, false, false},
        KeyCase{"F9", VK_F9, none, 0, false, false}, KeyCase{"F12", VK_F12, none, 0, false, false},
        // Commands.
        KeyCase{"F5", VK_F5, none, 0, false, false},
        KeyCase{"Plus", VK_OEM_PLUS, shift, '+', false, false},
        KeyCase{"Minus", VK_OEM_MINUS, none, '-', false, false},
        KeyCase{"D", 'D', shift, 0, false, false}, KeyCase{"f", 'F', none, 0, false, false},
        KeyCase{"n", 'N', none, 0, false, false}, KeyCase{"p", 'P', none, 0, false, false},
        KeyCase{"P", 'P', shift, 0, false, false}, KeyCase{"T", 'T', shift, 0, false, false},
        KeyCase{"t", 'T', none, 0, false, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, KeyUpNeverEndsTheSaver) {
    start_saver();
    // A press of any of these ends the saver, as the table above shows, so only the releases are
    // sent. WPARAM{'A'} keeps the braced list to one element type, which the loop needs.
    for (WPARAM vk : {WPARAM{'A'}, VK_ESCAPE, VK_SPACE, VK_RETURN, VK_CONTROL, VK_F10}) {
        harness::key_up(vk);
        pump_input();
    }
    harness::key_up(VK_MENU, alt);
    pump_input();
    EXPECT_FALSE(ended());
}

// ------------------------------------------------------------ the mouse

struct MouseCase {
    const char* name;
    std::vector<POINT> moves;  // cursor positions, one move message each
    UINT button;               // 0, or a button message at the last position
    bool ignore_mouse;
    bool ends;
};

void PrintTo(const MouseCase& c, std::ostream* out) {
    *out << c.name;
}

class SaverMouse : public ShellTest, public ::testing::WithParamInterface<MouseCase> {};

// Each move is measured from the one before, on each axis by itself, and 20 pixels is the least
// that ends the saver. DriftOf19InX gets 57 pixels away in steps of 19 and runs on;
// JumpOf20BackInX ends on the step from 38 to 18. The diagonal step from 0, 0 to 19, 19 is about
// 27 pixels long but only 19 on either axis, so it does not count as a jump.
TEST_P(SaverMouse, EndsOnlyOnAJumpOrAClick) {
    const MouseCase& c = GetParam();
    if (c.ignore_mouse) profile_write(key_ignore_mouse, "yes");
    // The start-up reference is where the cursor is then.
    harness::mouse_move(0, 0);
    // SetUp has run this already, before the move to 0, 0. Run again, it takes the reference from
    // there, so that the first move of a case has a known start.
    start_up_on_display();
    start_saver();
    pump_input();
    // Stays at the reference when a case has no moves, so that in the plain click cases only the
    // button can end the saver.
    POINT at{0, 0};
    for (const POINT& p : c.moves) {
        harness::mouse_move(p.x, p.y);
        pump_input();
        at = p;
    }
    if (c.button) {
        input_mouse_button(c.button, at.x, at.y);
        pump_input();
    }
    EXPECT_EQ(ended(), c.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaverMouse,
    ::testing::Values(
        MouseCase{
            "DriftOf19InX", {{19, 0}, {38, 0}, {57, 0}, {38, 0}, {19, 0}, {0, 0}}, 0, false, false},
        MouseCase{"DriftOf19InY", {{0, 19}, {0, 38}, {0, 19}, {0, 0}}, 0, false, false},
        MouseCase{"DriftOf19Diagonally", {{19, 19}, {38, 38}, {19, 19}}, 0, false, false},
        MouseCase{"JumpOf20InX", {{20, 0}}, 0, false, true},
        MouseCase{"JumpOf20InY", {{0, 20}}, 0, false, true},
        MouseCase{"JumpOf20BackInX", {{19, 0}, {38, 0}, {18, 0}}, 0, false, true},
        MouseCase{"LeftClick", {}, WM_LBUTTONDOWN, false, true},
        MouseCase{"RightClick", {}, WM_RBUTTONDOWN, false, true},
        MouseCase{"MiddleButtonUp", {}, WM_MBUTTONUP, false, true},
        MouseCase{"IgnoredJump", {{40, 40}}, 0, true, false},
        MouseCase{"IgnoredClick", {{5, 5}}, WM_LBUTTONDOWN, true, false}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// A host that cannot tell where the pointer is before it moves (Wayland):
// its first move only says where the pointer is, however far from the
// middle of the screen, where the cursor starts; later moves count from there.
class UnknownStart : public ShellTest, public ::testing::WithParamInterface<MouseCase> {};

// In the case InACorner the screen is 64 by 48, so 0, 0 lies 32 and 24 pixels from the middle.
// That is over the limit of 20 on both axes, and still the saver runs on.
TEST_P(UnknownStart, FirstMoveIsWhereThePointerIs) {
    const MouseCase& c = GetParam();
    cursor_position_unknown();
    start_up_on_display();
    start_saver();
    pump_input();
    for (const POINT& p : c.moves) {
        harness::mouse_move(p.x, p.y);
        pump_input();
    }
    EXPECT_EQ(ended(), c.ends);
}

// The test reads only moves and ends, so the other two fields stay off. ThenADrift goes 5 pixels
// in y and then 15 in x, each under 20; ThenAJumpInY goes from 40 to 20 and ends the saver.
INSTANTIATE_TEST_SUITE_P(
    Table, UnknownStart,
    ::testing::Values(MouseCase{"InACorner", {{0, 0}}, 0, false, false},
                      MouseCase{"ThenATwitch", {{0, 0}, {1, 0}}, 0, false, false},
                      MouseCase{"ThenADrift", {{60, 40}, {60, 45}, {45, 45}}, 0, false, false},
                      MouseCase{"ThenAJumpInX", {{0, 0}, {20, 0}}, 0, false, true},
                      MouseCase{"ThenAJumpInY", {{60, 40}, {60, 20}}, 0, false, true}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, IgnoredMouseLeavesTheKeysToEndIt) {
    profile_write(key_ignore_mouse, "yes");
    start_saver();
    input_mouse_button(WM_LBUTTONDOWN, 3, 3);
    pump_input();
    ASSERT_FALSE(ended());
    key('A');
    EXPECT_TRUE(ended());
}

// ------------------------------------------------------------ key commands

TEST_F(ShellTest, F5StartsANewPictureAndReleasesAPause) {
    start_saver();
    chars("p");
    ASSERT_TRUE(next_picture());
    EXPECT_EQ(window->pause_state, 2);
    const int32_t held = saver_seed();
    key(VK_F5);
    EXPECT_EQ(window->pause_state, 0);
    // F5 only marks the held saver finished; the paint below replaces it, which is why the seed is
    // compared after run_paints.
    EXPECT_TRUE(window->current_saver->finished);
    run_paints(1);
    EXPECT_NE(saver_seed(), held);
    EXPECT_FALSE(ended());
}

// pause_state goes from 0 to 1 on "p", to 2 once the picture is done, and back to 0 on "P".
TEST_F(ShellTest, PauseHoldsTheNextSaverUntilCapitalP) {
    start_saver();
    chars("p");
    EXPECT_EQ(window->pause_state, 1);
    // The picture completes, the next saver is made, and drawing stops.
    ASSERT_TRUE(next_picture());
    EXPECT_EQ(window->pause_state, 2);
    const int32_t held = saver_seed();
    auto* saver = static_cast<Mandel*>(window->current_saver);
    run_paints(5);
    EXPECT_EQ(saver_seed(), held);
    // A saver has chosen set once it has begun to draw, so false after five paint cycles means
    // that nothing was drawn.
    EXPECT_FALSE(saver->chosen);
    // "P" starts the saver already made.
    chars("P");
    EXPECT_EQ(window->pause_state, 0);
    run_paints(1);
    EXPECT_EQ(saver_seed(), held);
    EXPECT_TRUE(saver->chosen);
}

TEST_F(ShellTest, PauseTwiceReplacesTheSaver) {
    start_saver();
    chars("p");
    ASSERT_TRUE(next_picture());
    const int32_t held = saver_seed();
    // From state 2 a second "p" gives up the held saver, where "P" would have started it.
    chars("p");
    EXPECT_EQ(window->pause_state, 0);
    EXPECT_TRUE(window->current_saver->finished);
    run_paints(1);
    EXPECT_NE(saver_seed(), held);
    // From state 1 too: "p" "p" before the picture is done starts a new one.
    const int32_t running = saver_seed();
    // chars() handles input only and stops at a paint, so the picture cannot finish between the
    // two letters and the second one is handled in state 1.
    chars("pp");
    EXPECT_EQ(window->pause_state, 0);
    run_paints(1);
    EXPECT_NE(saver_seed(), running);
}

TEST_F(ShellTest, PlusFromAStillPictureHalvesDownToZero) {
    start_saver("/s -r1");
    ASSERT_TRUE(screen.palette->palette_device);
    Saver& saver = *window->current_saver;
    chars("n");
    ASSERT_EQ(saver.cycle_dir, 0);
    // The first "+" from a still picture starts at 400. After that each one halves the period and
    // drops the remainder: 25 gives 12, 3 gives 1, 1 gives 0, and 0 stays 0.
    const int16_t periods[] = {400, 200, 100, 50, 25, 12, 6, 3, 1, 0, 0};
    for (int16_t expected : periods) {
        chars("+");
        EXPECT_EQ(saver.cycle_dir, 1);
        EXPECT_EQ(saver.cycle_period, expected);
        // The countdown restarts at the new period with each key. No paint comes between, so
        // nothing has been counted off it yet.
        EXPECT_EQ(saver.cycle_countdown, expected);
    }
}

TEST_F(ShellTest, MinusDoublesOnlyWhileCycling) {
    start_saver("/s -r1");
    Saver& saver = *window->current_saver;
    chars("n");
    const int16_t still = saver.cycle_period;
    chars("-");
    EXPECT_EQ(saver.cycle_dir, 0);
    EXPECT_EQ(saver.cycle_period, still);
    // "+" starts the cycling at 400 and "-" doubles that to 800; the lone "-" above had no cycling
    // to slow down.
    chars("+-");
    EXPECT_EQ(saver.cycle_period, 800);
    EXPECT_EQ(saver.cycle_countdown, 800);
}

TEST_F(ShellTest, NTogglesCyclingForNewSaversWithAndWithoutASaver) {
    start_saver();
    ASSERT_TRUE(window->engine.cycling_allowed);
    window->current_saver->cycle_dir = 1;
    chars("n");
    EXPECT_EQ(window->current_saver->cycle_dir, 0);
    EXPECT_FALSE(window->engine.cycling_allowed);
    // Without a saver only the flag changes.
    Saver* saver = window->current_saver;
    window->current_saver = nullptr;
    chars("n");
    EXPECT_TRUE(window->engine.cycling_allowed);
    window->current_saver = saver;
    EXPECT_FALSE(ended());
}

TEST_F(ShellTest, FFinishesThePicture) {
    start_saver();
    chars("f");
    EXPECT_TRUE(window->current_saver->finished);
    EXPECT_TRUE(next_picture(1));
}

TEST_F(ShellTest, CapitalDBeepsAndKeepsTheTrace) {
    start_saver();
    chars("D");
    EXPECT_TRUE(window->keep_trace);
    EXPECT_EQ(harness::beep_log().size(), 1u);
}

TEST_F(ShellTest, CapitalTTracesNowAndMakesTheNextRunTrace) {
    start_saver();
    ASSERT_FALSE(trace_on);
    chars("T");
    EXPECT_TRUE(trace_on);
    EXPECT_EQ(harness::beep_log().size(), 1u);
    EXPECT_EQ(profile_read(key_trace, "no", 1024), "yes");
    EXPECT_NE(trace_text().find("savewin line 739 : *current_saver =  s 1 gdi "), std::string::npos)
        << trace_text();
    // The next run traces from its start.
    key('A');
    ASSERT_TRUE(ended());
    // start_saver overwrites window, so the first one has to be closed before. Clearing trace_on
    // by hand then leaves the stored key as the only thing that can turn tracing on again.
    close_saver();
    trace_on = false;
    start_saver();
    EXPECT_TRUE(trace_on);
    EXPECT_NE(trace_text().find("savewin line 413 : app.rand.seed() = "), std::string::npos);
}

TEST_F(ShellTest, SmallTStopsTracing) {
    profile_write(key_trace, "yes");
    start_saver();
    ASSERT_TRUE(trace_on);
    ASSERT_TRUE(trace_exists());
    chars("t");
    EXPECT_FALSE(trace_on);
    EXPECT_FALSE(trace_exists());
    // Reading back the fallback shows that the key is removed rather than set to "no".
    EXPECT_EQ(profile_read(key_trace, "absent", 1024), "absent");
}

// "T" and "t" store whether the next run traces; when that cannot be
// stored they say so with a second beep ("T") or two beeps ("t").
TEST_F(ShellTest, TraceKeysBeepTwiceWhenTheProfileCannotBeWritten) {
    make_profile_unwritable();
    start_saver();
    chars("T");
    EXPECT_TRUE(trace_on);
    // One beep is for the key and one for the failed store. The log adds up, so the two from "t"
    // make 4 below. Tracing itself still switches both times.
    EXPECT_EQ(harness::beep_log().size(), 2u);
    chars("t");
    EXPECT_FALSE(trace_on);
    EXPECT_EQ(harness::beep_log().size(), 4u);
}

// ------------------------------------------------------------ commands

TEST_F(ShellTest, SystemCommandsAreSwallowedOnlyWithAPassword) {
    start_saver();
    EXPECT_FALSE(window->on_command(SC_TASKLIST, 0));
    // on_command answers true for a command it swallows. The password is set on the window
    // directly, in plain form, so the profile plays no part.
    window->password = "secret";
    EXPECT_TRUE(window->on_command(SC_TASKLIST, 0));
    EXPECT_TRUE(window->on_command(SC_NEXTWINDOW, 0));
    // Closing through the system menu never reaches it and never closes it.
    SendMessage(window->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessage(window->hwnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    EXPECT_FALSE(ended());
}

// ------------------------------------------------------------ the hold

// A finished picture is held up to a minute, its colours cycling. Each case
// presses a key (or moves the mouse a little) as the picture completes and
// releases it once the press has been handled: the hold ends only on what
// ends the picture; the cycling keys change the held picture's cycling.
struct HoldCase {
    const char* name;
    WPARAM vk;  // 0: a mouse move of two pixels instead of a key
    harness::Mods mods;
    char character;  // 0: what a US keyboard gives
    bool ends;
    bool changes_cycling;
};

void PrintTo(const HoldCase& c, std::ostream* out) {
    *out << c.name;
}

class HoldMessages : public ShellTest, public ::testing::WithParamInterface<HoldCase> {
  protected:
    static inline const HoldCase* pressed = nullptr;
    static inline int completed = 0;
    static inline int32_t hold_start_ms = 0;
    // The first complete picture: it cycles (direction 1, period 100), and
    // the case's press waits when its hold begins.
    static void on_picture(Saver& saver, PictureEvent event) {
        if (event != PictureEvent::complete || ++completed > 1) return;
        saver.cycle_dir = 1;
        saver.cycle_period = saver.cycle_countdown = 100;
        hold_start_ms = clock_ms();
        if (pressed->vk == 0)
            harness::mouse_move(shell_test::screen_w / 2 + 2, shell_test::screen_h / 2);
        else
            harness::key_down(pressed->vk, pressed->mods, pressed->character);
    }
};

TEST_P(HoldMessages, EndTheHoldOrNot) {
    const HoldCase& c = GetParam();
    pressed = &c;
    completed = 0;
    start_saver("/s -r1");
    window->engine.picture_hook = on_picture;
    ASSERT_TRUE(screen.palette->palette_device);
    for (int i = 0; i < 100 && completed == 0; ++i) run_paints(1);
    ASSERT_EQ(completed, 1);
    auto* held = static_cast<Mandel*>(window->current_saver);
    const int32_t seed = saver_seed();
    ASSERT_TRUE(held->holding());
    // The press has been handled; now the release.
    EXPECT_EQ(held->finished != 0, c.ends);
    EXPECT_EQ(held->cycle_dir != 1 || held->cycle_period != 100, c.changes_cycling);
    if (c.vk != 0) harness::key_up(c.vk, c.mods);
    pump_input();
    EXPECT_EQ(held->finished != 0, c.ends);
    EXPECT_FALSE(ended());
    run_paints(1);
    if (c.ends) {
        // One new picture (on this clock it is drawn and held at once).
        EXPECT_NE(saver_seed(), seed);
        EXPECT_EQ(completed, 2);
    } else {
        // The hold went on where it was: the same picture, a minute in all.
        EXPECT_EQ(saver_seed(), seed);
        EXPECT_TRUE(held->finished);
        const int32_t whole = clock_ms() - hold_start_ms;
        EXPECT_GT(whole, 60000);
        EXPECT_LE(whole, 60000 + 55);
        EXPECT_EQ(completed, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HoldMessages,
    ::testing::Values(
        // What ends the picture.
        HoldCase{"f", 'F', none, 0, true, false}, HoldCase{"F5", VK_F5, none, 0, true, false},
        // Cycling: the held picture changes, the hold goes on.
        HoldCase{"Plus", VK_OEM_PLUS, shift, '+', false, true},
        HoldCase{"NumpadPlus", VK_ADD, none, '+', false, true},
        HoldCase{"Minus", VK_OEM_MINUS, none, '-', false, true},
        HoldCase{"n", 'N', none, 0, false, true},
        // Nothing for the picture.
        HoldCase{"p", 'P', none, 0, false, false}, HoldCase{"D", 'D', shift, 0, false, false},
        HoldCase{"Shift", VK_SHIFT, shift, 0, false, false},
        HoldCase{"Left", VK_LEFT, none, 0, false, false},
        HoldCase{"F1", VK_F1, none, 0, false, false},
        HoldCase{"SmallMouseMove", 0, none, 0, false, false}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

}  // namespace
