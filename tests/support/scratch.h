// Test helpers for cases that need a private folder and environment: a
// fresh folder of the user's own in the temporary folder (/tmp, or $TMPDIR;
// %TEMP% on Windows) that lives as long as the object, and an
// environment variable set for as long as the object lives and then put
// back as it was.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/kernel/host_env.h"

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

class ScratchFolder {
  public:
    explicit ScratchFolder(const char* prefix = "zl-test") {
        path_ = w16::make_private_temp_folder(std::string(prefix) + "-");
        if (path_.empty()) ADD_FAILURE() << "cannot make a folder " << prefix;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        w16::set_env(name, value.c_str());
    }
    ~ScopedEnv() { w16::set_env(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace test_support
