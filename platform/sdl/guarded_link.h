// The drawing saver's side of the guardian's channel (protocol.h in
// platform/guardian): when the guardian holds the screen, the saver draws
// into the guardian's cover window and its keys, clicks and moves come from
// here instead of from X. What it tells the guardian goes back the same way.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/display.h"
#include "platform/guardian/protocol.h"

namespace w16::sdl {

// The channel named by the host word; -1 (the default): no guardian.
void set_guardian_channel(int fd);
int guardian_channel();

// One message to the guardian (protocol.h); nothing without a channel.
void tell_guardian(char message);

// Reads the next record waiting on the channel, without waiting. Answers
// false when none waits; sets *gone when the guardian has closed its end.
bool next_guardian_record(guard::InputRecord* record, bool* gone);

// The key a key record stands for, as the platform's input takes it;
// nothing for keys the program has no code for.
std::optional<KeyInput> key_of_record(const guard::InputRecord& record);

}  // namespace w16::sdl
