// The fixture of the trace tests: TEMP points at a fresh folder for every
// case, and the files there are read and made by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/trace.h"
#include "platform/user/message_box.h"
#include "platform/win16.h"
#include "tests/support/scratch.h"

namespace test_support {

class Trace : public ::testing::Test {
  protected:
    void SetUp() override {
        trace_on = false;
        saver_window_exists = false;
        w16::reset_message_boxes();
    }
    void TearDown() override {
        trace_on = false;
        saver_window_exists = false;
    }
    std::string read(const std::string& name = "trace.txt") const {
        std::ifstream in(temp + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(temp + "/" + name);
    }
    void make(const std::string& name, const std::string& text) const {
        std::ofstream(temp + "/" + name, std::ios::binary) << text;
    }

    ScratchFolder scratch{"zl-trace"};
    ScopedEnv temp_env{"TEMP", scratch.path()};
    const std::string temp = scratch.path();
};

}  // namespace test_support
