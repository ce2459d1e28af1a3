#pragma once
// The monitors of one X screen, as rectangles of its root window.
#include <cstdint>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace zl::x11 {

struct MonitorRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const MonitorRect&) const = default;
};

// The monitors of `screen`, the primary one first: the active RandR
// monitors (RandR 1.5), or the Xinerama heads where those cover more of the
// root (Xephyr's +xinerama heads, which RandR does not list), or else the
// whole root. Heads that repeat one another (Xvfb puts every +xinerama head
// at 0,0) count once. Never empty.
std::vector<MonitorRect> monitor_list(_XDisplay* display, int screen);

// The parts of a root of width x height that none of `monitors` covers, as
// disjoint rectangles (empty when the monitors cover it all).
std::vector<MonitorRect> uncovered_areas(const std::vector<MonitorRect>& monitors,
                                         std::int32_t width, std::int32_t height);

inline bool leaves_uncovered(const std::vector<MonitorRect>& monitors, std::int32_t width,
                             std::int32_t height) {
    return !uncovered_areas(monitors, width, height).empty();
}

}  // namespace zl::x11
