// The renderer's command line on any arguments: its option reader takes them
// or says why not, without fault, and what it takes is within the limits its
// usage names.
//
// The reader lives in the renderer's own source, with its main; that source
// is compiled into this target under another name for main.
#include <string>
#include <vector>

#include "fuzz_support.h"

#define main zephlume_render_main
#include "tools/render.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::vector<std::string> words{"zephlume-render"};
    while (!input.empty() && words.size() < 16) words.push_back(input.text());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Options options;
    std::string error;
    const bool taken = parse_options(static_cast<int>(words.size()), argv.data(), &options, &error);
    if (taken) {
        FUZZ_CHECK(error.empty());
        FUZZ_CHECK(options.pictures >= 0 && options.pictures <= 999);
        FUZZ_CHECK(options.display.width >= 0 && options.display.width <= w16::kMaxScreenSide);
        FUZZ_CHECK(options.display.height >= 0 && options.display.height <= w16::kMaxScreenSide);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}
