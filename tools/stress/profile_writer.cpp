// zephlume-profile-writer: writes control.ini as fast as it can, for the
// kill script (kill_writes.py): each write sets the password key to a new
// value of a few hundred characters, so that a kill at a random moment
// lands inside a write.
//
//   zephlume-profile-writer [COUNT]     (default: until killed)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/profile.h"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : -1;
    std::string value(300, 'a');
    for (long i = 0; count < 0 || i < count; ++i) {
        value[static_cast<size_t>(i) % value.size()] = static_cast<char>('a' + i % 26);
        const std::string numbered = std::to_string(i) + " " + value;
        if (!profile_write("password", numbered.c_str())) {
            std::fprintf(stderr, "zephlume-profile-writer: write %ld failed\n", i);
            return 1;
        }
        if (i == 0) {
            std::puts("writing");
            std::fflush(stdout);
        }
    }
    return 0;
}
