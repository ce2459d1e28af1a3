// Driving dialogs from tests, on the headless display.
//
// A test queues steps, then opens the dialog (or makes the program open it:
// a key handler, a command line). Each time an open dialog has nothing left
// to do (its queue is empty), the next step runs with the innermost open
// dialog: it may look at the controls, set texts directly, or give real
// input (clicks at a control here, keys through harness.h) that the dialog then handles as
// it would from the user. Nested dialogs and message boxes take their steps from the same queue, in
// order. A dialog left idle with no step to run ends itself with -1 and says so on standard error,
// so a test never hangs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/ui_draw.h"
#include "platform/win16.h"

namespace w16::dialog_harness {

using Step = std::function<void(HWND dialog)>;

// Queues a step (and arms the harness).
void when_idle(Step step);
// Arms the harness without a step: an open dialog ends itself at once when
// the input already queued is used up.
void arm();
// Drops the steps left and disarms; forgets the stalls seen.
void reset();
size_t steps_left();
// Template names of the dialogs that ended for lack of a step.
const std::vector<std::string>& stalls();

// The innermost open dialog, 0 when none; its template name ("" when it has
// none, as a message box).
HWND innermost_dialog();
std::string template_name(HWND dialog);

// Real input, queued for the dialog to take: a left click (press and
// release) in the middle of the control. Keys come from harness::press and
// harness::type (harness.h).
void click(HWND dialog, INT id);

// Looking and setting directly.
void set_text(HWND dialog, INT id, const char* text);
std::string text(HWND dialog, INT id);
bool checked(HWND dialog, INT id);
bool enabled(HWND dialog, INT id);
bool visible(HWND dialog, INT id);
// The id of the control with the focus; 0 when the focus is elsewhere.
INT focus_id(HWND dialog);
// The text an edit field shows (its mask characters when it has one).
std::string shown_text(HWND dialog, INT id);
// A control's rectangle in the dialog's picture.
RECT control_rect(HWND dialog, INT id);

// The dialog's picture as it stands (drawn on the screen, or its surface of
// its own), and whether it is drawn on the screen. On a large screen each
// pixel of it covers dlg::pixel_scale(dialog) screen pixels each way.
const ui::Canvas* picture(HWND dialog);
bool on_screen(HWND dialog);

}  // namespace w16::dialog_harness
