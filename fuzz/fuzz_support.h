// Shared pieces of the fuzz targets: taking typed values and zero-separated
// texts from the fuzzer's bytes, a scratch folder for targets that need
// files, and the check that turns a broken property into a crash the fuzzer
// keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace fuzz {

// Reads the input front to back; past its end every value is 0 or "".
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <class T>
    T take() {
        T value{};
        const size_t n = sizeof(T) < size_ - at_ ? sizeof(T) : size_ - at_;
        std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }
    // The bytes up to the next zero (consumed) or the end.
    std::string text() {
        const size_t start = at_;
        while (at_ < size_ && data_[at_] != 0) ++at_;
        std::string s(reinterpret_cast<const char*>(data_ + start), at_ - start);
        if (at_ < size_) ++at_;
        return s;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return s;
    }
    bool empty() const { return at_ >= size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A property that does not hold: said, and the run stops where the fuzzer
// keeps the input that did it.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

// What a value's stream output writes.
template <class T>
std::string printed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// A folder of the run's own, made once and removed with all in it when the
// run ends (libFuzzer ends a timed run through exit()).
inline const std::string& scratch_folder() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/zephlume-fuzz-XXXXXX";
            const char* made = mkdtemp(pattern);
            if (made == nullptr) std::abort();
            path = made;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace fuzz
