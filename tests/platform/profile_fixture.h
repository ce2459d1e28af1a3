// The fixture of the private-profile tests: a fresh configuration home for
// every case, and control.ini's text, mode and folder as the host has them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/host_env.h"
#include "platform/win16.h"
#include "tests/support/scratch.h"

namespace test_support {

namespace fs = std::filesystem;

// Every case gets a fresh configuration home (XDG_CONFIG_HOME, or APPDATA
// on Windows); control.ini lives in its "zephlume" folder.
class Profile : public ::testing::Test {
  protected:
    void TearDown() override {
        // A case may have taken the folder's rights away; the scratch
        // folder must still go.
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    std::string get(const char* section, const char* key, const char* def = "default",
                    w16::INT size = 256) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
        w16::INT n =
            w16::GetPrivateProfileString(section, key, def, buffer.data(), size, "control.ini");
        EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');
        return std::string(buffer.data(), static_cast<size_t>(n));
    }
    bool put(const char* section, const char* key, const char* value) {
        return w16::WritePrivateProfileString(section, key, value, "control.ini") != 0;
    }
    void write_file(const std::string& content, mode_t mode = 0600) {
        fs::create_directories(folder);
        std::ofstream(path, std::ios::binary) << content;
        chmod(path.c_str(), mode);
    }
    std::string content() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    mode_t mode() const {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(folder, ignored))
            names.push_back(e.path().filename().string());
        return names;
    }

    ScratchFolder scratch{"zl-profile"};
    ScopedEnv config{w16::config_home_variable(), scratch.path()};
    const std::string root = scratch.path();
    const std::string folder = root + "/zephlume";
    const std::string path = folder + "/control.ini";
};

}  // namespace test_support
