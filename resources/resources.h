// The program's resources: the three dialog templates, the icon, the string
// table and the module description, and the one call that hands them all to
// the platform's resource table. Programs and tests call register_resources()
// once before the first DialogBox, LoadString or LoadIcon.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dialog/dialog.h"
#include "resources/ids.h"

namespace res {

extern const w16::DialogTemplate kOptionsTemplate;
extern const w16::DialogTemplate kPasswordTemplate;
extern const w16::DialogTemplate kSetupPasswordTemplate;

// The icon: 32 x 32 vga16 colour numbers, row by row.
constexpr int kIconSize = 32;
extern const std::array<uint8_t, kIconSize * kIconSize> kAppIconPixels;

// Registers everything; calling it again changes nothing.
void register_resources();

}  // namespace res
