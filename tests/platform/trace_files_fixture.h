// The fixture of the trace-file tests: a fresh folder for every case, and
// its files by their DOS and host names.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch.h"

namespace test_support {

class TraceFiles : public ::testing::Test {
  protected:
    // The DOS form of a file in the case's folder.
    std::string dos(const std::string& name) const { return root + "\\" + name; }
    std::string host(const std::string& name) const { return root + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream in(host(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(host(name), std::ios::binary) << text;
    }

    test_support::ScratchFolder scratch{"zl-files"};
    const std::string root = scratch.path();
};

}  // namespace test_support
