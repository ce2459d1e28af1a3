#include "shell/savewin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/ahead.h"
#include "engine/mandel2.h"
#include "engine/saver2.h"
#include "engine/saver_host.h"
#include "foundation/complex.h"
#include "foundation/profile.h"
#include "foundation/trace.h"
#include "platform/display.h"
#include "platform/kernel/files.h"
#include "platform/user/instance_lock.h"
#include "resources/ids.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/entry.h"
#include "shell/fault_handlers.h"
#include "shell/options_dialog.h"
#include "shell/password.h"
#include "shell/settings.h"

using namespace w16;

// Set by the constructor and cleared by the destructor; on_math_error tests it because it can be
// null.
SaveWin* swin = nullptr;
// Records that the saver wants the cursor hidden, not whether it is hidden right now. The dialogs
// show the cursor without clearing this, and so know to hide it again afterwards.
bool cursor_hidden = false;
// While set, mouse messages only renew the reference point. Without it, a move over the saver
// during the password dialog could open a second one.
bool dialog_open = false;
bool t_search_done = false;
int16_t maths_error_beeps = 0;

// ------------------------------------------------------------ fault handlers
namespace {

void install_fault_handlers() {
    fault_handlers::install(host_path(trace_file_path().c_str()));
}

void remove_fault_handlers() {
    fault_handlers::remove();
}

// The maths layer reports a domain or pole error or an overflow here. The
// failing function returns 0.0 and the saver goes on drawing: ending it
// here would skip the password check and quit a saver that should run until
// input. One beep a picture at most.
int on_math_error(MathError* e) {
    if (maths_error_beeps == 0) {
        MessageBeep(0);
        maths_error_beeps = 1;
    }
    if (trace_on) {
        report("trace", "Error caught by matherr");
        if (swin) {
            trace_statement("savewin", 944, "e->type", e->type);
            trace_statement("savewin", 945, "e->name", e->name);
            trace_statement("savewin", 946, "e->arg1", e->arg1);
            trace_statement("savewin", 947, "e->arg2", e->arg2);
            // Makes the destructor leave the trace file, so that the error can be looked up after
            // the run.
            swin->keep_trace = true;
        }
    }
    // As with the C library's matherr, nonzero says that the error is dealt with and retval is the
    // function's result.
    e->retval = 0.0;
    return 1;
}

}  // namespace

bool cycling_at_start = true;

// ------------------------------------------------------------ construction
SaveWin::SaveWin() : MainWindow(saver_window_class) {
    password = String();
    version = String();
    swin = this;
    saver_window_exists = true;
    keep_trace = false;
    current_saver = nullptr;
    engine.cycling_allowed = cycling_at_start;
    engine.threads = drawing_threads();
    engine.dev_mode = get_env("QZ") != nullptr && !command_line_contains("-x");
    if (!engine.dev_mode) install_fault_handlers();
    set_math_error_hook(on_math_error);
    drawing_enabled = true;
    if (const auto seed =
            saver_start_seed(app.rand.seed(), app.command_line, saver_monitor, saver_copy))
        app.rand.reseed(*seed);
    // One trace file for a group of savers on several monitors: the
    // screen owner's (the others would write over it).
    trace_on = saver_monitor == 0 && (option_on(key_trace) || command_line_contains("-l"));
    if (trace_on && !engine.dev_mode) move_trace_aside();
    cursor_hidden = false;
    ignore_mouse = false;
    stay_on_top = false;
    pause_state = 0;
    char text[257];
    text[0] = 0;
    LoadString(app.instance, res::id_version_string, text, sizeof text);
    version = text;
    load_options();
    trace_statement("savewin", 413, "app.rand.seed()", app.rand.seed());
    profile_flush();

    WindowParams& p = window_params;
    p.cls.style = CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS;
    p.cls.hCursor = 0;
    p.cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    p.cls.lpszMenuName = nullptr;
    p.style = WS_POPUP;
    p.left = 0;
    p.top = 0;
    p.right = GetSystemMetrics(SM_CXSCREEN);
    p.bottom = GetSystemMetrics(SM_CYSCREEN);
    create(saver_window_title);
    saver_host.window = hwnd;
    // The generator searches below end on input, and only an active window
    // receives keys; the window is shown only when the loop starts.
    SetActiveWindow(hwnd);

    screen.palette = new ::Palette(app.rand, !command_line_contains("-p"));
    engine.rand = &app.rand;
    engine.palette = screen.palette;
    engine.width = screen.width;
    engine.height = screen.height;
    if (command_line_contains("-b")) generator_search(switch_value("-b"));
    next_saver();
}

SaveWin::~SaveWin() {
    if (input_guarded_) grab_input(false);
    if (trace_on && !keep_trace && !engine.dev_mode) delete_trace_file();
    if (cursor_hidden) show_cursor(true);
    delete current_saver;
    current_saver = nullptr;
    set_math_error_hook(nullptr);
    remove_fault_handlers();
    saver_host.window = 0;
    swin = nullptr;
    saver_window_exists = false;
}

// ------------------------------------------------------------ operations
bool SaveWin::no_msg() const {
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::no_msg();
}

void SaveWin::set_topmost(bool on) {
    // The zeros are ignored because of the two flags; only the stacking order changes.
    SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void SaveWin::invalidate() {
    // FALSE asks for a repaint without erasing the background first.
    InvalidateRect(hwnd, nullptr, FALSE);
}

void SaveWin::wake() {
    // On another monitor than the first, the first's saver asks for the
    // password: the host tells it, and the pointer's place here is the new
    // reference.
    if (password_protected() && host_passes_wake_on()) {
        GetCursorPos(&mouse_ref);
        return;
    }
    if (password_protected()) {
        check_password();
    } else {
        end_accepted();
        SendMessage(hwnd, WM_CLOSE, 0, 0);
    }
}

void SaveWin::check_password() {
    drawing_enabled = false;
    if (cursor_hidden) show_cursor(true);
    dialog_open = true;
    // Under a guardian the guardian's stored password counts, never the one
    // read here: the guardian judges what was typed.
    const bool host_judges = host_judges_password();
    password_entry_limit = host_judges ? host_password_limit() : entry_limit_for(password);
    const INT result = DialogBox(app.instance, res::kPasswordDialog, hwnd, password_dialog_proc);
    bool matches = false;
    if (result == 1 && host_judges) {
        matches = host_password_right(password_entry);
    } else if (result == 1) {
        String entry(password_entry.c_str());
        entry.lower();
        matches = entry == password;
    }
    std::fill(password_entry.begin(), password_entry.end(), '\0');
    password_entry.clear();
    if (matches) {
        // Told before the saver starts to end, so that the screen is free
        // at once.
        end_accepted();
        SendMessage(hwnd, WM_CLOSE, 0, 0);
    } else {
        invalidate();
    }
    if (cursor_hidden) show_cursor(false);
    dialog_open = false;
    GetCursorPos(&mouse_ref);
    drawing_enabled = true;
}

void SaveWin::load_options() {
    const bool hide = option_on(key_hide_mouse);
    // The cursor is touched only when the option differs from the state, so that hide and show
    // calls stay paired however often the options are loaded.
    if (hide && !cursor_hidden) {
        cursor_hidden = true;
        show_cursor(false);
    } else if (!hide && cursor_hidden) {
        cursor_hidden = false;
        show_cursor(true);
    }
    ignore_mouse = option_on(key_ignore_mouse);
    stay_on_top = option_on(key_stay_on_top);
    password = stored_password(saver_read_size);
    guard_input();
}

void SaveWin::guard_input() {
    const bool wanted = password_protected();
    if (wanted == input_guarded_) return;
    input_guarded_ = wanted;
    grab_input(wanted);
}

void SaveWin::options_over_saver() {
    drawing_enabled = false;
    // A topmost saver would cover message boxes that have no owner, such as the one for options
    // that could not be saved. The state is restored below from the option, which may have just
    // changed.
    set_topmost(false);
    if (cursor_hidden) show_cursor(true);
    dialog_open = true;
    // Only Save gives 1; after Cancel the saver keeps its options and its picture.
    if (run_options_dialog(hwnd) == 1) {
        load_options();
        if (current_saver) current_saver->finished = true;
    }
    GetCursorPos(&mouse_ref);
    if (cursor_hidden) show_cursor(false);
    dialog_open = false;
    set_topmost(stay_on_top);
    drawing_enabled = true;
    invalidate();
}

// Each axis counts alone: from (100, 100), a move to (119, 119) is not far but one to (120, 100)
// is. on_mouse renews the reference after each small move, so slow drift never adds up; it takes
// 20 pixels between two messages.
bool SaveWin::moved_far() const {
    POINT now{0, 0};
    GetCursorPos(&now);
    return std::abs(now.x - mouse_ref.x) > 19 || std::abs(now.y - mouse_ref.y) > 19;
}

// ------------------------------------------------------------ input
BOOL SaveWin::on_activate(WPARAM state, WORD) {
    // State 0 means the window is losing activation: the cursor is shown for the other window and
    // hidden again on return.
    if (cursor_hidden) show_cursor(state == 0);
    return 0;
}

bool SaveWin::command(char c) {
    Saver* saver = current_saver;
    switch (c) {
        case '+':
            if (saver) saver->cycle_faster();
            return true;
        case '-':
            if (saver) saver->cycle_slower();
            return true;
        case 'D':
            MessageBeep(0);
            keep_trace = true;
            return true;
        case 'f':
            if (saver) saver->finished = true;
            return true;
        case 'n':
            if (saver) saver->cycle_dir = 0;
            engine.cycling_allowed = !engine.cycling_allowed;
            return true;
        case 'p':
            if (pause_state == 0) {
                pause_state = 1;
            } else {
                pause_state = 0;
                if (saver) saver->finished = true;
            }
            invalidate();
            return true;
        case 'P':
            pause_state = 0;
            invalidate();
            return true;
        case 's':
            options_over_saver();
            return true;
        case 'T':
            MessageBeep(0);
            trace_on = true;
            // A second beep: the next run will not trace after all.
            if (!profile_write(key_trace, "yes")) MessageBeep(0);
            if (saver) trace_statement("savewin", 739, "*current_saver", *saver);
            return true;
        case 't':
            trace_on = false;
            // Two beeps: the next run will trace after all.
            if (!profile_remove(key_trace)) {
                MessageBeep(0);
                MessageBeep(0);
            }
            delete_trace_file();
            return true;
        default:
            return false;
    }
}

BOOL SaveWin::on_key(MessageRecord& r) {
    switch (r.message) {
        case WM_KEYDOWN:
            // Control wakes on its own here because pressing it alone sends no WM_CHAR.
            if (r.wParam == VK_CONTROL) {
                wake();
            } else if (r.wParam == VK_F5) {
                if (current_saver) current_saver->finished = true;
                pause_state = 0;
                invalidate();
            }
            // Other keys act through the WM_CHAR that follows, if any.
            break;
        case WM_SYSKEYDOWN:
        case WM_DEADCHAR:
            wake();
            break;
        case WM_CHAR:
            if (!command(static_cast<char>(r.wParam & 0xFF))) wake();
            break;
        default:  // WM_KEYUP
            break;
    }
    return 1;
}

BOOL SaveWin::on_mouse(UINT message, POINT, WPARAM) {
    // The first move only sets the reference: Windows can send WM_MOUSEMOVE when a window appears
    // under a resting mouse, and that must not end the saver. Buttons skip this test and wake at
    // once, unless a dialog is open or the mouse is ignored.
    if (message == WM_MOUSEMOVE && (!mouse_ref_known || !moved_far())) {
        GetCursorPos(&mouse_ref);
        mouse_ref_known = true;
    } else if (dialog_open) {
        GetCursorPos(&mouse_ref);
    } else if (!ignore_mouse) {
        wake();
    }
    return 1;
}

BOOL SaveWin::on_command(WPARAM, WORD) {
    // With a password, commands and system commands (task list, system
    // menu, window switching) are swallowed.
    return password_protected();
}

bool SaveWin::password_protected() const {
    return password.length() != 0 || host_judges_password();
}
