// The private-profile service on any file and any write. Whatever the file
// holds: a write the service takes reads back as written (values that hold
// no blanks or quotes at their ends, which the reader trims), every other key
// reads as before, and a write it refuses leaves the file byte for byte as it
// was.
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/win16.h"

namespace {

const char* const file_name = "fuzz.ini";
std::string path;

std::string file_text() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of a key through the service; "\x01" when it has none.
std::string value_of(const std::string& section, const std::string& key) {
    std::vector<char> buffer(8192);
    w16::GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buffer.data(),
                                 static_cast<w16::INT>(buffer.size()), file_name);
    return buffer.data();
}

// Every section and key the service sees in the file.
std::vector<std::pair<std::string, std::string>> keys_in_file() {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<char> sections(65536);
    w16::GetPrivateProfileString(nullptr, nullptr, "", sections.data(),
                                 static_cast<w16::INT>(sections.size()), file_name);
    for (const char* s = sections.data(); *s && keys.size() < 64; s += std::strlen(s) + 1) {
        std::vector<char> names(65536);
        w16::GetPrivateProfileString(s, nullptr, "", names.data(),
                                     static_cast<w16::INT>(names.size()), file_name);
        for (const char* k = names.data(); *k && keys.size() < 64; k += std::strlen(k) + 1)
            keys.emplace_back(s, k);
    }
    return keys;
}

// Names compare without regard to case.
bool same_name(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool reads_back_as_is(const std::string& value) {
    if (value.empty()) return true;
    const char first = value.front(), last = value.back();
    if (first == ' ' || first == '\t' || last == ' ' || last == '\t') return false;
    return !(value.size() >= 2 && (first == '"' || first == '\'') && last == first);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& folder = fuzz::scratch_folder();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    mkdir((folder + "/zephlume").c_str(), 0700);
    path = folder + "/zephlume/" + file_name;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t action = input.take<uint8_t>();
    const std::string section = input.text();
    const std::string key = input.text();
    const std::string value = input.text();
    const std::string before = input.rest();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << before;
    }
    const auto keys = keys_in_file();
    std::vector<std::string> values;
    for (const auto& [s, k] : keys) values.push_back(value_of(s, k));

    // 0: set the key, 1: remove it, 2: remove the section.
    const int what = action % 3;
    const bool taken =
        w16::WritePrivateProfileString(section.c_str(), what == 2 ? nullptr : key.c_str(),
                                       what == 0 ? value.c_str() : nullptr, file_name) != 0;
    if (!taken) {
        FUZZ_CHECK(file_text() == before);
        return 0;
    }
    if (what == 0 && reads_back_as_is(value)) FUZZ_CHECK(value_of(section, key) == value);
    if (what == 1) FUZZ_CHECK(value_of(section, key) == "\x01");
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& [s, k] = keys[i];
        if (same_name(s, section) && (what == 2 || same_name(k, key))) continue;
        FUZZ_CHECK(value_of(s, k) == values[i]);
    }
    return 0;
}
