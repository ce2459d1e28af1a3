// The keys of the guardian's channel (protocol.h in platform/guardian) as
// the program's key map takes them: a drawing saver the guardian started
// (platform/guarded) gets its keys as X keysyms, and they go through the
// same map as the keys SDL reports itself.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/display.h"
#include "platform/guardian/protocol.h"

namespace w16::sdl {

// The key a key record stands for, as the platform's input takes it;
// nothing for keys the program has no code for.
std::optional<KeyInput> key_of_record(const guard::InputRecord& record);

}  // namespace w16::sdl
