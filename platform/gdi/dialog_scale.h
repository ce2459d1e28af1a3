// Dialogs on a large screen. Their templates are laid out in dialog units
// for a font meant for 640 x 480; on a screen much larger they would be
// small boxes. Dialogs are therefore drawn at a whole-number scale, their
// pixels repeated as a period screen's are when it is scaled up: the largest
// factor at which 640 x 480 fits the screen. A dialog in a window of its own
// is placed on an emulated screen that much smaller than the monitor; one
// drawn over the emulated screen (over the running saver) is laid out as on
// a screen that much smaller and each of its pixels drawn as a square of
// pixels. Either way its positions, in dialog units, read as they did then.
#pragma once

namespace w16 {

inline constexpr int kPeriodWidth = 640;
inline constexpr int kPeriodHeight = 480;

// 1 up to 1279 x 959, 2 on 1920 x 1080, 3 on 2560 x 1440, 4 on 3840 x 2160.
constexpr int dialog_scale(int screen_width, int screen_height) {
    const int across = screen_width / kPeriodWidth;
    const int down = screen_height / kPeriodHeight;
    const int scale = across < down ? across : down;
    return scale > 1 ? scale : 1;
}

}  // namespace w16
