// The saver's command line on any arguments: the host's words taken off
// (--help, --version, -root, --window-id N), then the run mode and every
// numeric switch the program reads from what is left, without fault and
// without reading past the line's end.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/entry.h"
#include "shell/host_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::vector<std::string> words;
    while (!input.empty() && words.size() < 16) words.push_back(input.text());
    const HostArguments host = split_host_arguments(words);
    FUZZ_CHECK(host.command_line.find('\0') == std::string::npos);
    if (host.window_id) FUZZ_CHECK(host.draws_into_host_window());

    // Exactly the line and its terminator, in a block of their own.
    const std::string& text = host.command_line;
    char* exact = new char[text.size() + 1];
    std::memcpy(exact, text.c_str(), text.size() + 1);
    const RunMode mode = mode_of(exact);
    FUZZ_CHECK(mode == RunMode::preview || mode == RunMode::password || mode == RunMode::saver ||
               mode == RunMode::options);
    for (const char* name : {"-r", "-t", "-b", "-l", "/s", "-d", "-x", "-p"}) {
        const int32_t value = switch_value(exact, name);
        if (text.find(name) == std::string::npos) FUZZ_CHECK(value == 0);
    }
    app.set_arguments(1, 0, exact, 1);
    for (const char* name : {"-r", "-t", "-b", "-l", "-d", "-x", "-p"}) {
        (void)command_line_contains(name);
        (void)switch_value(name);
    }
    app.set_arguments(1, 0, "", 1);
    delete[] exact;
    return 0;
}
