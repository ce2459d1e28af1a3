// Message boxes and beeps, recorded so that tests and the harness can see
// what the program showed. MessageBox records each call and then answers:
// with the next scripted result when one is queued, else through the "show"
// step (the dialog manager installs one that runs a real modal box), else
// with the default result (IDOK unless changed).
#pragma once

#include <string>
#include <vector>

#include "platform/win16.h"

namespace w16 {

struct MessageBoxCall {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT type = 0;   // MB_* buttons | icon | modality
    INT result = 0;  // what MessageBox answered
};

// Shows a box and answers the button chosen.
using MessageBoxShow = INT (*)(HWND owner, const char* text, const char* caption, UINT type);
// nullptr: nothing is shown, the default result answers.
void set_message_box_show(MessageBoxShow show);
MessageBoxShow message_box_show();

// Answers for the next calls, in order, without showing anything.
void script_message_box_result(INT result);
void set_default_message_box_result(INT result);

const std::vector<MessageBoxCall>& message_box_calls();
// MessageBeep types in the order they were asked for.
const std::vector<UINT>& beeps();

// Forgets calls, beeps and scripted answers (the show step stays).
void reset_message_boxes();

}  // namespace w16
