// The application object `app`: the start arguments, the application's
// random generator, the main window and the message loop with its idle
// hook. With it live the other start-up globals: the start time
// `program_start_ms` and the mouse reference point `mouse_ref`.
#pragma once

#include <cstdint>

#include "foundation/random.h"
#include "platform/win16.h"

class MainWindow;

class App {
  public:
    // Seeds `rand` from the calendar clock and publishes it and the command
    // line to the engine.
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Shows the main window, then loops: first in idle mode (peeking, calling
    // the main window's idle while it has work), then waiting for messages,
    // until the quit message; its wParam becomes exit_code.
    void run();
    // LoadIcon on `instance`.
    w16::HICON load_icon(const char* name = "APP_ICON") const;
    w16::HICON load_icon(w16::UINT number) const;

    // Stores the four start arguments (the command line is kept, not copied).
    void set_arguments(w16::HINSTANCE instance, w16::HINSTANCE prev_instance,
                       const char* command_line, w16::INT show_command);

    w16::HINSTANCE instance = 0;
    const char* command_line = "";
    Random rand;
    MainWindow* main_window = nullptr;
    w16::HINSTANCE prev_instance = 0;
    w16::INT show_command = 0;
    w16::INT exit_code = 0;
};

extern App app;

// Processor-clock milliseconds at start-up.
extern int32_t program_start_ms;
// Reference position of the mouse test: 0,0, then the cursor at start-up.
extern w16::POINT mouse_ref;
// mouse_ref is where the pointer was (false: the host did not know yet, and
// the first move only tells where it is).
extern bool mouse_ref_known;

// The start-up work that reads the display: the start time, the cursor
// position and the size of `screen`. The display starts when the program
// has chosen its backend, so this runs right after start_display, before
// the entry point.
void start_up_on_display();
