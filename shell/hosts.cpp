#include "shell/hosts.h"

#include <cstring>

#include "platform/dialog/font.h"
#include "platform/win16.h"
#include "shell/savewin.h"

using namespace w16;

bool HostRequest::names(const char* name) const {
    return named != nullptr && std::strcmp(named, name) == 0;
}

const HostEntry* choose_host(std::span<const HostEntry* const> table, const HostRequest& request) {
    for (const HostEntry* entry : table) {
        if (request.names(entry->name) && entry->available(request)) return entry;
    }
    for (const HostEntry* entry : table) {
        if (entry->available(request)) return entry;
    }
    return nullptr;
}

std::string host_name_error(std::span<const HostEntry* const> table, const char* named) {
    if (named == nullptr || *named == 0) return {};
    std::string names;
    for (size_t i = 0; i < table.size(); ++i) {
        if (std::strcmp(table[i]->name, named) == 0) return {};
        if (i > 0) names += i + 1 == table.size() ? " or " : ", ";
        names += std::string("\"") + table[i]->name + "\"";
    }
    return "ZEPHLUME_BACKEND must be " + names + ", not \"" + named + "\"";
}

bool shows_nothing(const HostRequest& request) {
    return request.mode == RunMode::preview || FindWindow(saver_window_class, nullptr) != 0;
}

int run_headless(HostRequest& request) {
    DisplayConfig config = request.config;
    if (config.width == 0 || config.height == 0) {
        config.width = 640;
        config.height = 480;
    }
    start_display(config);
    return run_program(request);
}

int run_program(const HostRequest& request) {
    // The wake-up dialog's font is loaded now, not at the first key: loading
    // it (fontconfig) is what may fail when memory or stack is short, and
    // that must happen before the saver holds the screen, never at wake-up.
    if (request.mode == RunMode::saver) ui::dialog_font();
    return run_on_display(request.command_line.c_str());
}
