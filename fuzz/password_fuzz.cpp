// The stored-password reader on any stored text: no fault, and what it
// gives is a password that can be typed (printable, within the limit the
// key text allows), which scrambles back to a text that reads as the same.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "foundation/block_pool.h"
#include "foundation/string.h"
#include "fuzz_support.h"
#include "platform/testing/harness.h"
#include "shell/password.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& folder = fuzz::scratch_folder();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    mkdir((folder + "/zephlume").c_str(), 0700);
    w16::harness::start();
    ensure_block_pool();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string stored = input.rest();
    // Straight through the unscrambler, and through the profile as the
    // saver reads it.
    String direct(stored.c_str());
    if (direct.unscramble(password_key_text)) {
        for (const char* p = direct.chars(); *p; ++p)
            FUZZ_CHECK(static_cast<unsigned char>(*p) >= 32);
        String again(direct.chars());
        again.scramble(password_key_text);
        FUZZ_CHECK(again.unscramble(password_key_text));
        FUZZ_CHECK(std::string(again.chars()) == direct.chars());
    }
    {
        std::ofstream out(fuzz::scratch_folder() + "/zephlume/control.ini",
                          std::ios::binary | std::ios::trunc);
        out << "[Screen Saver.Zephlume]\npassword=" << stored << "\n";
    }
    const String read = stored_password(password_read_size);
    for (const char* p = read.chars(); *p; ++p) FUZZ_CHECK(static_cast<unsigned char>(*p) >= 32);
    return 0;
}
