// The renderer's command line on any arguments: it is taken, answered
// (--help, --version) or refused with exit code 2, without fault, and what is
// taken is within the limits its usage names.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/render_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::vector<std::string> words{"zephlume-render"};
    while (!input.empty() && words.size() < 16) words.push_back(input.text());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RenderOptions options;
    // What it would print (usage and refusals, for nearly every input) is
    // taken and dropped: the run's log stays libFuzzer's own.
    std::ostringstream said;
    const int outcome =
        parse_render_options(static_cast<int>(words.size()), argv.data(), &options, &said, &said);
    FUZZ_CHECK(outcome == -1 || outcome == 0 || outcome == 2);
    if (outcome == -1) {
        FUZZ_CHECK(options.pictures >= 1 && options.pictures <= 999);
        FUZZ_CHECK(options.display.width >= 0 && options.display.width <= w16::kMaxScreenSide);
        FUZZ_CHECK(options.display.height >= 0 && options.display.height <= w16::kMaxScreenSide);
        FUZZ_CHECK(!options.cycle_seconds ||
                   (*options.cycle_seconds >= 0 && *options.cycle_seconds <= 60));
        FUZZ_CHECK(!options.after || (*options.after >= 0 && *options.after <= 999999999));
    }
    return 0;
}
