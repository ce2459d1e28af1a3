// The host's conventions on the zephlume command line, taken before the
// switch search sees it. Whole arguments that are exactly "--help",
// "--version", "-root" / "--root", "-window-id" / "--window-id" N,
// "--monitor" K (the word a saver that owns several monitors starts the
// savers for the others with, platform/sdl/monitor_group.h), or one of the
// settings a host's dialog passes ("--resolution WxH", "--display KIND",
// "--no-cycling": xscreensaver-settings shows them) are words, not
// text to search: they are removed, so "--help" never counts as
// "-h..." nor "--root" as "-r" (a seed of 0). Every other argument is joined,
// one blank between, into the command line the switch search reads as
// before (scripts and stored command lines may rely on it).
//
// "--guarded FD:WxH" is no word for users: the guardian starts the drawing
// saver with it (platform/guardian/protocol.h), which then draws frames of
// W x H for the guardian to show and takes its input from FD.
#pragma once

#include <cstdint>
#include <optional>

#include <string>
#include <utility>
#include <vector>
#include "platform/display.h"

struct HostArguments {
    bool help = false;
    bool version = false;
    bool root = false;                  // draw on the root window (or xscreensaver's)
    std::optional<uint64_t> window_id;  // --window-id N: draw into window N
    int guarded_fd = -1;                // --guarded: the guardian's channel
    std::pair<int, int> guarded_size;   // --guarded: the monitor's size
    std::optional<int> monitor;         // --monitor K: a follower the screen owner started
    // --resolution WxH and --display KIND: the emulated screen, over
    // ZEPHLUME_RESOLUTION and ZEPHLUME_DISPLAY.
    std::optional<std::pair<int, int>> resolution;
    std::optional<w16::DisplayKind> display;
    bool no_cycling = false;   // --no-cycling: no picture cycles its colours
    std::string command_line;  // the rest, for the switch search
    std::string error;         // not empty: a host word without its value
    // -root, --window-id or --guarded: the host hands over a window (or
    // the guardian a monitor's frames) to draw into.
    bool draws_into_host_window() const { return root || window_id.has_value() || guarded_fd >= 0; }
    // That, or XSCREENSAVER_WINDOW: a saver that owns no screen.
    bool in_host_window() const;
    // The single-saver rule is not this copy's business: it is a saver
    // drawing into a window its host gave. The options and the password
    // keep the rule, XSCREENSAVER_WINDOW or not.
    bool skips_single_saver_rule() const;
};

// The split. A window to draw into is what a saver is started with: with
// -root, --window-id or XSCREENSAVER_WINDOW (xscreensaver and xsecurelock
// start their savers with it, the latter with no argument) and no mode
// switch in the rest ("/c" is one), the command line gets "/s".
HostArguments split_host_arguments(const std::vector<std::string>& arguments);

// --help, --version and a host word without its value end the program at
// once: what they print (on standard output, or the error on standard
// error) is printed here and the exit code returned. -1: go on.
int answer_host_words(const HostArguments& host);

// What --help prints: switches, keys, files and environment.
extern const char zephlume_usage[];

// How Windows starts a screen saver (its first argument): "/s" the saver,
// "/p HWND" the preview in window HWND, "/c" or "/c:HWND" the options owned
// by HWND, "/a HWND" the password owned by HWND; "-" for "/" and capitals
// too. The window number may follow after ":" or as the next argument.
struct WindowsSwitch {
    char mode = 0;        // 's', 'p', 'c', 'a'; 0: none of them
    uint64_t window = 0;  // 0: none given
};
WindowsSwitch windows_switch(const std::vector<std::string>& arguments);
