// What the code under test reported: every report of a kind other than
// "trace" ends in a recorded message box captioned with the kind.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/user/message_box.h"

struct Report {
    std::string kind;
    std::string text;
    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << r.kind << ": " << r.text;
}

// The reports made since the log was made.
class ReportLog {
  public:
    ReportLog() : start_(w16::message_box_calls().size()) {}

    std::vector<Report> reports() const {
        const auto& calls = w16::message_box_calls();
        std::vector<Report> seen;
        for (std::size_t k = start_; k < calls.size(); ++k) {
            seen.push_back({calls[k].caption, calls[k].text});
        }
        return seen;
    }

  private:
    std::size_t start_;
};
