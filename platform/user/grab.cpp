// The input grab: a saver with a password that owns the screen asks for all
// keyboard and pointer input, so no other window can take a key meant to
// wake it (or the password typed into it). When a guardian holds the
// screen, the end the user asked for is what lets it go.
// A guardian that keeps the stored password judges it itself.
#include "platform/gdi/state.h"

namespace w16 {

void grab_input(bool on) {
    ensure_display();
    g_backend->grab_input(on);
}

void end_accepted() {
    ensure_display();
    g_backend->end_accepted();
}

void release_screen() {
    ensure_display();
    g_backend->release_screen();
}

bool host_judges_password() {
    ensure_display();
    return g_backend->judges_password();
}

bool host_passes_wake_on() {
    ensure_display();
    return g_backend->pass_wake_on();
}

int host_password_limit() {
    ensure_display();
    return g_backend->password_limit();
}

bool host_password_right(const std::string& typed) {
    ensure_display();
    return g_backend->password_right(typed);
}

}  // namespace w16
