/*
 * Finds the rectangles of an X screen's root window that monitors show, and the rest that none
 * shows. monitor_list asks RandR first, then Xinerama when the display has a single screen, and
 * takes the Xinerama answer only if it covers more of the root. That comparison runs through
 * uncovered_areas, so both exported functions rest on the same geometry. No state is kept between
 * calls.
 */
#include "platform/x11/monitor_list.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace zl::x11 {
namespace {

// Drops empty rectangles and exact repeats, so the list can stay empty even when the server
// reported entries. Rectangles that merely overlap are both kept.
void add_once(std::vector<MonitorRect>& list, const MonitorRect& r, bool first) {
    if (r.width <= 0 || r.height <= 0) return;
    if (std::find(list.begin(), list.end(), r) != list.end()) return;
    list.insert(first ? list.begin() : list.end(), r);
}

std::vector<MonitorRect> randr_monitors(Display* display, Window root) {
    std::vector<MonitorRect> found;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // Asking a server without RandR 1.5 would only print Xlib's complaint.
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
        return found;
    }
    int count = 0;
    if (XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count)) {
        for (int i = 0; i < count; ++i) {
            add_once(found, MonitorRect{list[i].x, list[i].y, list[i].width, list[i].height},
                     list[i].primary != 0);
        }
        XRRFreeMonitors(list);
    }
    return found;
}

std::vector<MonitorRect> xinerama_heads(Display* display) {
    std::vector<MonitorRect> found;
    int event_base = 0, error_base = 0, count = 0;
    // The extension can be present while Xinerama is inactive, so both are asked.
    if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display)) {
        return found;
    }
    if (XineramaScreenInfo* list = XineramaQueryScreens(display, &count)) {
        for (int i = 0; i < count; ++i) {
            add_once(found,
                     MonitorRect{list[i].x_org, list[i].y_org, list[i].width, list[i].height},
                     false);
        }
        XFree(list);
    }
    return found;
}

// Subtracts the uncovered part instead of adding up the monitors, so overlaps count once: on a 100
// x 100 root, monitors 0,0 60x100 and 40,0 60x100 give 10000, not 12000.
std::int64_t covered_area(const std::vector<MonitorRect>& monitors, std::int32_t width,
                          std::int32_t height) {
    std::int64_t uncovered = 0;
    for (const MonitorRect& r : uncovered_areas(monitors, width, height)) {
        uncovered += std::int64_t{r.width} * r.height;
    }
    return std::int64_t{width} * height - uncovered;
}

}  // namespace

std::vector<MonitorRect> monitor_list(Display* display, int screen) {
    const std::int32_t width = DisplayWidth(display, screen);
    const std::int32_t height = DisplayHeight(display, screen);
    std::vector<MonitorRect> found = randr_monitors(display, RootWindow(display, screen));
    // Xinerama describes the whole display, which is then its one screen.
    if (screen == 0 && ScreenCount(display) == 1) {
        std::vector<MonitorRect> heads = xinerama_heads(display);
        // The comparison is strict: on a tie the RandR list stays, which puts its primary monitor
        // first, while the Xinerama heads keep the server's order.
        if (!heads.empty() && (found.empty() || covered_area(heads, width, height) >
                                                    covered_area(found, width, height))) {
            found = std::move(heads);
        }
    }
    if (found.empty()) found.push_back(MonitorRect{0, 0, width, height});
    return found;
}

std::vector<MonitorRect> uncovered_areas(const std::vector<MonitorRect>& monitors,
                                         std::int32_t width, std::int32_t height) {
    std::vector<MonitorRect> out;
    if (width <= 0 || height <= 0) return out;
    // Cut the root along every monitor edge inside it; each cell of that
    // grid is wholly covered or wholly not.
    std::vector<std::int32_t> xs{0, width}, ys{0, height};
    // Takes 64 bits so that x + width cannot overflow before it is clamped. An edge outside the
    // root lands on its border: x -100 with width 300 cuts at 0 and 200.
    const auto clamp_into = [](std::int64_t v, std::int32_t limit) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, limit));
    };
    for (const MonitorRect& m : monitors) {
        if (m.width <= 0 || m.height <= 0) continue;
        xs.push_back(clamp_into(m.x, width));
        xs.push_back(clamp_into(std::int64_t{m.x} + m.width, width));
        ys.push_back(clamp_into(m.y, height));
        ys.push_back(clamp_into(std::int64_t{m.y} + m.height, height));
    }
    for (auto* v : {&xs, &ys}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    // Testing a cell's top left corner decides the whole cell, because no monitor edge runs
    // through its inside. Right and bottom edges are exclusive.
    const auto covered = [&](std::int32_t x, std::int32_t y) {
        return std::any_of(monitors.begin(), monitors.end(), [&](const MonitorRect& m) {
            return m.width > 0 && m.height > 0 && x >= m.x && y >= m.y &&
                   x < std::int64_t{m.x} + m.width && y < std::int64_t{m.y} + m.height;
        });
    };
    // Row by row, runs of uncovered cells; a run that continues one of the
    // row above exactly grows that rectangle instead.
    std::vector<MonitorRect> above;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        std::vector<MonitorRect> row;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            if (covered(xs[i], ys[j])) continue;
            if (!row.empty() && row.back().x + row.back().width == xs[i]) {
                row.back().width = xs[i + 1] - row.back().x;
            } else {
                row.push_back(MonitorRect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]});
            }
        }
        std::vector<MonitorRect> next;
        for (MonitorRect& r : row) {
            // `above` holds the rectangles that end where this row starts. Only one with the same
            // x and width may grow, or the result would not stay a rectangle. Root 300x200 with a
            // monitor 0,0 100x100 gives 100,0 200x100 and then 0,100 300x100, which stay separate.
            auto same = std::find_if(above.begin(), above.end(), [&](const MonitorRect& a) {
                return a.x == r.x && a.width == r.width && a.y + a.height == r.y;
            });
            if (same != above.end()) {
                same->height += r.height;
                next.push_back(*same);
                // The grown rectangle is copied to `next` first, since erasing invalidates `same`.
                // What remains in `above` can grow no further and goes to the output.
                above.erase(same);
            } else {
                next.push_back(r);
            }
        }
        out.insert(out.end(), above.begin(), above.end());
        above = std::move(next);
    }
    // The last row has no successor to flush its rectangles, so they are added here.
    out.insert(out.end(), above.begin(), above.end());
    return out;
}

}  // namespace zl::x11
