// The guardian's judge of the password: the stored one, read once before
// the screen is taken, and what is typed compared with it (A to Z lowered,
// as the program stores it). A wrong entry makes the next wait: 1 s, then
// 2, 4 and 8 s for each wrong one after, an entry meanwhile being wrong
// unjudged. Header-only, as the guardian links nothing of the program's.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace w16::guard {

class Judge {
  public:
    // The dialog's field takes this many characters, or as many as a
    // longer stored password has.
    static constexpr int field_length = 19;

    // The stored password from `fd` (closed after); false when it is empty.
    bool read_password(int fd) {
        char buffer[512];
        size_t got = 0;
        for (;;) {
            const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got == sizeof buffer) break;
        }
        close(fd);
        set_password(std::string(buffer, got));
        std::memset(buffer, 0, sizeof buffer);
        return !password_.empty();
    }

    void set_password(std::string stored) {
        forget();
        password_ = std::move(stored);
    }

    int entry_limit() const { return std::max(field_length, static_cast<int>(password_.size())); }

    // The wait after `wrongs` wrong entries in a row.
    static int64_t delay_ms(int wrongs) {
        return wrongs <= 0 ? 0 : int64_t{1000} << std::min(wrongs - 1, 3);
    }

    // Whether the next entry must still wait, and how long (0: none).
    bool waiting(int64_t now_ms) const { return now_ms < next_ms_; }
    int ms_until_judged(int64_t now_ms) const {
        return waiting(now_ms) ? static_cast<int>(next_ms_ - now_ms) : 0;
    }

    // Judges an entry typed at `now_ms`: true only when it is the stored
    // password and no wait is due.
    bool attempt(const std::string& typed, int64_t now_ms) {
        if (waiting(now_ms)) return false;
        std::string entry = typed;
        for (char& c : entry)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool right = !password_.empty() && entry == password_;
        std::fill(entry.begin(), entry.end(), '\0');
        if (right) return true;
        ++wrongs_;
        next_ms_ = now_ms + delay_ms(wrongs_);
        return false;
    }

    void forget() { std::fill(password_.begin(), password_.end(), '\0'); }

  private:
    std::string password_;
    int wrongs_ = 0;
    int64_t next_ms_ = 0;
};

}  // namespace w16::guard
