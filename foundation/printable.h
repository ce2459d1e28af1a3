// The printable base of every object that can appear in the trace log: a
// virtual destructor and a virtual print to an output text stream, which in
// the base writes nothing. operator<< prints any Printable.
#pragma once

#include <ostream>

class Printable {
  public:
    virtual ~Printable() = default;
    virtual void print(std::ostream&) const {}
};

inline std::ostream& operator<<(std::ostream& out, const Printable& p) {
    p.print(out);
    return out;
}
