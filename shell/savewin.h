// SaveWin, the full-screen window of saver mode. It covers the screen with a
// borderless black popup, owns the saver that draws now (`current_saver`),
// turns keyboard and mouse input into either the end of the saver (through
// the password check when a password is set) or one of its key commands,
// and keeps a fault in the maths or a bad memory access from leaving the
// trace behind. Drawing rides on its paint cycles (savewin2.cpp): one step
// of the current saver per paint, a new saver when the picture is finished.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "foundation/string.h"
#include "shell/fault_handlers.h"
#include "shell/window.h"

class Saver;

inline constexpr const char* saver_window_class = "WindowsScreenSaverClass";
inline constexpr const char* saver_window_title = "Zephlume ScreenSaver";

// Whether the first pictures may cycle their colours (--no-cycling: not).
extern bool cycling_at_start;

class SaveWin : public MainWindow {
  public:
    // Reads the settings, decides tracing, creates the full-screen window,
    // makes the palette of `screen` and the first saver.
    SaveWin();
    // Runs after the message loop, when the system window is gone.
    ~SaveWin() override;

    // No message for the saver window is waiting (nothing is removed).
    bool no_msg() const;
    // In or out of the topmost band; position and size unchanged.
    void set_topmost(bool on);
    // Input that ends the saver: the password check, or the close message.
    void wake();
    // The wake-up dialog; the saver closes when the entry matches.
    void check_password();
    // Applies the profile's options and password to the window.
    void load_options();
    // The options dialog over the running saver (key "s").
    void options_over_saver();
    // The cursor is more than 19 pixels from mouse_ref on either axis.
    bool moved_far() const;

    // Scheduling (savewin2.cpp): one drawing step per paint cycle, and the
    // replacement of a finished saver.
    void paint(PaintSurface& surface) override;
    virtual void next_saver();
    // Draws from app.rand until a value equals `number` (used up) or a
    // message for the window is waiting.
    void generator_search(int32_t number);

    w16::BOOL on_activate(w16::WPARAM state, w16::WORD minimized) override;
    w16::BOOL on_key(MessageRecord& record) override;
    w16::BOOL on_mouse(w16::UINT message, w16::POINT point, w16::WPARAM keys) override;
    w16::BOOL on_command(w16::WPARAM id, w16::WORD code) override;

    String password;          // unscrambled; empty: no protection
    String version;           // string resource 2001
    int16_t pause_state = 0;  // 0 running, 1 hold when finished, 2 held
    Saver* current_saver = nullptr;
    bool ignore_mouse = false;
    bool stay_on_top = false;
    bool keep_trace = false;
    bool drawing_enabled = false;
    // What every saver this window makes reads of the program: built once
    // (the palette when it is made) and handed to each saver. Whether new
    // savers may cycle their colours (engine.cycling_allowed) starts as
    // cycling_at_start.
    EngineContext engine;

  private:
    // With a password the saver takes all keyboard and pointer input of the
    // desktop, so that no window over it receives a key and no program can
    // type the password for it; without one it lets it go.
    void guard_input();
    // A password set here, or one a guardian holding the screen keeps.
    bool password_protected() const;
    bool input_guarded_ = false;
    // A key command; false when the character is none.
    bool command(char c);
    void invalidate();
};

// The one saver window; set early in its constructor, cleared in its
// destructor.
extern SaveWin* swin;
// The option "hide mouse" is in force.
extern bool cursor_hidden;
// A dialog of the saver is open: the mouse then only moves mouse_ref.
extern bool dialog_open;
// The "-t" search has run (it runs once per program).
extern bool t_search_done;
// Beeps of the maths-error hook this picture (at most one is made).
extern int16_t maths_error_beeps;
