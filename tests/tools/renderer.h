// zephlume-render run as a program by the tests: its exit status and
// standard output, and the files it writes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// The renderer sits in the build folder, one level above the test programs.
inline std::string renderer_path() {
    namespace fs = std::filesystem;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zephlume-render")
        .string();
}

struct RenderResult {
    int status = -1;
    std::string out;
};

// Runs the renderer with the arguments (a shell command line), standard
// error going to `stderr_to`; `environment` ("NAME=value ...") is put in
// front.
inline RenderResult render(const std::string& arguments, const std::string& stderr_to = "/dev/null",
                           const std::string& environment = "") {
    RenderResult run;
    const std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                                renderer_path() + " " + arguments + " 2>" + stderr_to;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace test_support
