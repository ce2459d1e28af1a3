/*
 * Answers message boxes and logs them, together with beeps, in file-local state. MessageBox
 * appends a record, takes its answer from the first source that has one, and stores that answer
 * back in the record. The constant in the second unnamed namespace registers the reset during
 * static initialization, so logs and scripted answers end with the display.
 */
#include "platform/user/message_box.h"

#include <deque>

#include "platform/gdi/state.h"

namespace w16 {

namespace {
MessageBoxShow show_step = nullptr;
std::deque<INT> scripted;
INT default_result = IDOK;
std::vector<MessageBoxCall> calls;
std::vector<UINT> beep_log;
}  // namespace

void set_message_box_show(MessageBoxShow show) {
    show_step = show;
}
MessageBoxShow message_box_show() {
    return show_step;
}
void script_message_box_result(INT result) {
    scripted.push_back(result);
}
void set_default_message_box_result(INT result) {
    default_result = result;
}
const std::vector<MessageBoxCall>& message_box_calls() {
    return calls;
}
const std::vector<UINT>& beeps() {
    return beep_log;
}

void reset_message_boxes() {
    scripted.clear();
    default_result = IDOK;
    calls.clear();
    beep_log.clear();
}

namespace {
[[maybe_unused]] const bool records_end_with_display =
    add_display_service({nullptr, reset_message_boxes});
}  // namespace

INT MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // The record is made before the box shows: a box shown from inside
    // another box's handlers lands after it.
    calls.push_back(MessageBoxCall{owner, text ? text : "", caption ? caption : "", type, 0});
    // An index survives the vector growing when a nested box is recorded; a reference would
    // dangle.
    const size_t index = calls.size() - 1;
    INT result;
    if (!scripted.empty()) {
        result = scripted.front();
        scripted.pop_front();
    } else if (show_step) {
        result = show_step(owner, text ? text : "", caption ? caption : "", type);
    } else {
        result = default_result;
    }
    // The show step may have called reset_message_boxes, which empties the log.
    if (index < calls.size()) calls[index].result = result;
    return result;
}

void MessageBeep(UINT type) {
    beep_log.push_back(type);
    if (g_backend) g_backend->beep();
}

}  // namespace w16
