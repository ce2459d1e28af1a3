// The dialog test harness: steps run from the dialog manager's idle hook.
#include "platform/testing/dialog_harness.h"

#include <cstdio>
#include <deque>

#include "platform/dialog/dialog.h"
#include "platform/display.h"

namespace w16::dialog_harness {

namespace {

std::deque<Step> g_steps;
bool g_armed = false;
std::vector<std::string> g_stalls;

// Answers true when it ran a step or ended the dialog, false when it did neither. The forced end
// is reached only with an empty queue.
bool on_idle(HWND dialog) {
    if (!g_steps.empty()) {
        // The step leaves the queue before it runs: it may queue more, call reset, or open a
        // nested dialog whose idle moments come back here, and a step still at the front would
        // then run again.
        Step step = std::move(g_steps.front());
        g_steps.pop_front();
        step(innermost_dialog() ? innermost_dialog() : dialog);
        return true;
    }
    if (!g_armed) return false;
    // Copied while the dialog still stands, so g_stalls can keep the name after EndDialog.
    std::string name = template_name(dialog);
    std::fprintf(stderr,
                 "dialog_harness: dialog \"%s\" waits with no step left; ending it with -1\n",
                 name.c_str());
    g_stalls.push_back(name);
    EndDialog(dialog, -1);
    return true;
}

void install() {
    g_armed = true;
    dlg::set_idle_hook(on_idle);
}

}  // namespace

void when_idle(Step step) {
    install();
    g_steps.push_back(std::move(step));
}

void arm() {
    install();
}

void reset() {
    g_steps.clear();
    g_armed = false;
    g_stalls.clear();
    dlg::set_idle_hook(nullptr);
}

size_t steps_left() {
    return g_steps.size();
}
// The live list, not a copy: reset empties it, so read it before that.
const std::vector<std::string>& stalls() {
    return g_stalls;
}

HWND innermost_dialog() {
    std::vector<HWND> open = dlg::open_dialogs();
    return open.empty() ? 0 : open.back();
}

std::string template_name(HWND dialog) {
    const char* name = dlg::dialog_template_name(dialog);
    return name ? name : "";
}

void click(HWND dialog, INT id) {
    HWND h = GetDlgItem(dialog, id);
    if (!h) return;
    RECT r;
    GetWindowRect(h, &r);
    // The middle in screen coordinates: left 10 and right 31 give x = 20.
    INT x = static_cast<INT>((r.left + r.right) / 2), y = static_cast<INT>((r.top + r.bottom) / 2);
    input_mouse_move(x, y);
    input_mouse_button(WM_LBUTTONDOWN, x, y);
    input_mouse_button(WM_LBUTTONUP, x, y);
}

void set_text(HWND dialog, INT id, const char* text) {
    SetDlgItemText(dialog, id, text);
}

std::string text(HWND dialog, INT id) {
    HWND h = GetDlgItem(dialog, id);
    return h ? dlg::window_text(h) : std::string();
}

bool checked(HWND dialog, INT id) {
    // A three-state button in its indeterminate state counts as not checked.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool enabled(HWND dialog, INT id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}
bool visible(HWND dialog, INT id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != 0;
}

INT focus_id(HWND dialog) {
    HWND f = GetFocus();
    // IsChild leaves out the dialog itself, so focus on the dialog window gives 0 too.
    return f && IsChild(dialog, f) ? GetDlgCtrlID(f) : 0;
}

std::string shown_text(HWND dialog, INT id) {
    dlg::Control* c = dlg::control_of(GetDlgItem(dialog, id));
    if (!c) return {};
    // One mask character per byte of text: "abc" masked with '*' gives "***".
    return c->password_char ? std::string(c->text.size(), c->password_char) : c->text;
}

RECT control_rect(HWND dialog, INT id) {
    RECT d, r;
    GetWindowRect(dialog, &d);
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // Screen offsets become picture pixels, fractions dropped: at scale 2, a dialog at 100 and a
    // control from 140 to 181 give 20 and 40.
    const int s = dlg::pixel_scale(dialog);
    return {static_cast<INT>((r.left - d.left) / s), static_cast<INT>((r.top - d.top) / s),
            static_cast<INT>((r.right - d.left) / s), static_cast<INT>((r.bottom - d.top) / s)};
}

const ui::Canvas* picture(HWND dialog) {
    return dlg::dialog_picture(dialog);
}
bool on_screen(HWND dialog) {
    return dlg::dialog_on_screen(dialog);
}

}  // namespace w16::dialog_harness
