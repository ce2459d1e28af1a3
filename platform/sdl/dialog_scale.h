// Dialogs on a large screen. Their templates are laid out in dialog units
// for a font meant for 640 x 480; on a screen much larger they would be
// small boxes. Dialogs in windows of their own are therefore drawn at a
// whole-number scale, their pixels repeated as a period screen's are when
// it is scaled up: the largest factor at which 640 x 480 fits the monitor.
// They are placed on an emulated screen that much smaller than the
// monitor, so their positions, in dialog units, read as they did then.
#pragma once

namespace w16::sdl {

inline constexpr int kPeriodWidth = 640;
inline constexpr int kPeriodHeight = 480;

// 1 up to 1279 x 959, 2 on 1920 x 1080, 3 on 2560 x 1440, 4 on 3840 x 2160.
constexpr int dialog_scale(int output_width, int output_height) {
    const int across = output_width / kPeriodWidth;
    const int down = output_height / kPeriodHeight;
    const int scale = across < down ? across : down;
    return scale > 1 ? scale : 1;
}

}  // namespace w16::sdl
