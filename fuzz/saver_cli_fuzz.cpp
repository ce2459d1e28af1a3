// The saver's command line on any text: the run mode and every numeric
// switch the program reads, without fault and without reading past the
// line's end.
#include <string>

#include "colour/screen.h"
#include "fuzz_support.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the bytes and a terminator, in a block of their own.
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::string text = line.substr(0, line.find('\0'));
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
