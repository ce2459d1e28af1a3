/*
 * Checks uncovered_areas and leaves_uncovered on small layouts. One test holds a table of layouts
 * with the exact rectangles expected, in order; the other draws pseudo-random monitors and tests
 * the result pixel by pixel, so it needs no expected rectangles. Rectangles are half-open: x +
 * width is the first column outside.
 */
#include "platform/x11/monitor_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zl::x11 {
namespace {

using Rects = std::vector<MonitorRect>;

std::int64_t area(const Rects& rects) {
    std::int64_t a = 0;
    // Widened to 64 bits before the multiplication; rectangles that overlap are counted twice.
    for (const MonitorRect& r : rects) a += std::int64_t{r.width} * r.height;
    return a;
}

bool overlap(const MonitorRect& a, const MonitorRect& b) {
    // Strict comparisons, so rectangles that only share an edge do not overlap: one ending at x =
    // 640 and one starting there give 640 < 640, false.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

struct Case {
    const char* what;
    Rects monitors;
    std::int32_t width, height;
    Rects uncovered;  // exactly, in this order
};

TEST(UncoveredAreas, Table) {
    // The expected order is band by band from the top, left to right within a band. A 1024 x 768
    // root with one 640 x 480 monitor gives the strip beside it, 384 wide, then the full-width
    // strip below, 768 - 480 = 288 high.
    const Case cases[] = {
        {"one monitor the size of the root", {{0, 0, 640, 480}}, 640, 480, {}},
        {"no monitors at all", {}, 640, 480, {{0, 0, 640, 480}}},
        {"two heads side by side", {{0, 0, 640, 480}, {640, 0, 640, 480}}, 1280, 480, {}},
        {"a second head that is not listed", {{0, 0, 640, 480}}, 1280, 480, {{640, 0, 640, 480}}},
        {"a gap between two monitors",
         {{0, 0, 600, 480}, {680, 0, 600, 480}},
         1280,
         480,
         {{600, 0, 80, 480}}},
        {"monitors of different heights",
         {{0, 0, 640, 480}, {640, 0, 800, 600}},
         1440,
         600,
         {{0, 480, 640, 120}}},
        {"a framebuffer larger than the monitors",
         {{0, 0, 640, 480}},
         1024,
         768,
         {{640, 0, 384, 480}, {0, 480, 1024, 288}}},
        {"overlapping (cloned) monitors",
         {{0, 0, 640, 480}, {0, 0, 640, 480}, {100, 100, 50, 50}},
         640,
         480,
         {}},
        {"a monitor reaching past the root", {{-100, -100, 2000, 2000}}, 640, 480, {}},
        {"a monitor wholly outside the root", {{700, 0, 100, 100}}, 640, 480, {{0, 0, 640, 480}}},
        {"an empty monitor covers nothing",
         {{0, 0, 0, 480}, {0, 0, 640, 0}},
         640,
         480,
         {{0, 0, 640, 480}}},
        {"a monitor in the middle",
         {{100, 100, 200, 100}},
         400,
         300,
         {{0, 0, 400, 100}, {0, 100, 100, 100}, {300, 100, 100, 100}, {0, 200, 400, 100}}},
        {"an empty root", {{0, 0, 640, 480}}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rects got = uncovered_areas(c.monitors, c.width, c.height);
        EXPECT_EQ(got, c.uncovered);
        EXPECT_EQ(leaves_uncovered(c.monitors, c.width, c.height), !c.uncovered.empty());
    }
}

// Whatever the monitors, the uncovered rectangles and the monitors together
// cover the root exactly once outside the monitors: no rectangle overlaps
// a monitor or another, and their area is what the monitors leave.
TEST(UncoveredAreas, TileWhatTheMonitorsLeave) {
    const std::int32_t width = 97, height = 61;
    std::uint32_t seed = 12345;
    const auto next = [&](std::int32_t limit) {
        // The fixed seed repeats the same layouts on each run. The low 8 bits are dropped because
        // they have short periods in a generator modulo 2^32.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(limit));
    };
    for (int round = 0; round < 500; ++round) {
        Rects monitors;
        const int n = next(5);
        for (int i = 0; i < n; ++i) {
            // Positions start up to 10 before the root and can lie past its far edge, and sizes
            // may be 0.
            monitors.push_back({next(width + 20) - 10, next(height + 20) - 10, next(60), next(40)});
        }
        const Rects got = uncovered_areas(monitors, width, height);
        std::int64_t bare = 0;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const MonitorRect pixel{x, y, 1, 1};
                bool on_monitor = false;
                for (const MonitorRect& m : monitors)
                    on_monitor |= m.width > 0 && m.height > 0 && overlap(m, pixel);
                int on_uncovered = 0;
                for (const MonitorRect& r : got) on_uncovered += overlap(r, pixel) ? 1 : 0;
                ASSERT_EQ(on_uncovered, on_monitor ? 0 : 1)
                    << "round " << round << " at " << x << "," << y;
                bare += on_monitor ? 0 : 1;
            }
        }
        // The loop visits only pixels of the root, so a rectangle reaching past its edge shows up
        // here, as extra area.
        EXPECT_EQ(area(got), bare);
    }
}

}  // namespace
}  // namespace zl::x11
