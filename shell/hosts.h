// The hosts the program starts on, and what the one main hands them.
//
// Each host brings one entry from its own folder (platform/NAME/entry.cpp,
// which defines NAME_host): its name, whether it takes a start, and the
// start itself, which opens its display with the host's own policy (which
// screen it holds, who else draws, who takes the screen instead) and runs
// the program on it. A build lists the entries it has, each folder adding
// its own (zl_host in cmake/zephlume.cmake); shell/CMakeLists.txt makes the
// table from them, in the order main tries them. No shared file chooses a
// host.
//
// main takes the host's words, the run mode, the emulated screen and the
// single-saver lock, which are the same everywhere, then starts the first
// entry that takes the start (ZEPHLUME_BACKEND's first when it names one).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/display.h"
#include "shell/entry.h"
#include "shell/host_args.h"

struct HostRequest {
    const HostArguments& host;                  // the host's words
    const std::vector<std::string>& arguments;  // as given, without the program's name
    RunMode mode;
    std::string command_line;     // what the program entry reads (a host may rewrite it)
    w16::DisplayConfig config;    // the emulated screen asked for (0 x 0: the real one's size)
    const char* named = nullptr;  // ZEPHLUME_BACKEND, or null

    bool names(const char* name) const;
};

struct HostEntry {
    const char* name;
    // Whether this host takes the start (it is there, and the start is its).
    bool (*available)(const HostRequest& request);
    // Starts the display and runs the program on it; the exit code.
    int (*start)(HostRequest& request);
};

// This build's entries, in the order main tries them (made by the build).
std::span<const HostEntry* const> host_table();

// The entry to start: the first of `table` that takes the request, the
// entries with the name ZEPHLUME_BACKEND gives tried first. Null: none.
const HostEntry* choose_host(std::span<const HostEntry* const> table, const HostRequest& request);

// Empty when `named` (ZEPHLUME_BACKEND; null or empty: none) is the name of
// an entry of `table`; otherwise the one line that says what it may be.
std::string host_name_error(std::span<const HostEntry* const> table, const char* named);

// What the hosts' starts share. A preview ends at once, and so does every
// mode while another saver runs: no window should flash up for them.
bool shows_nothing(const HostRequest& request);
// Runs the program on the in-memory screen, 640 x 480 unless asked
// otherwise: the headless host, and a start that shows nothing.
int run_headless(HostRequest& request);
// Runs the program on the display a host has started.
int run_program(const HostRequest& request);
