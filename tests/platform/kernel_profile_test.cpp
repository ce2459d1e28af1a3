// The private-profile service as every host has it;
// kernel_profile_posix_test.cpp adds permissions, links and the XDG rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/host_env.h"
#include "platform/win16.h"
#include "tests/platform/profile_fixture.h"
#include "tests/support/host_lines.h"

namespace fs = std::filesystem;
using namespace w16;
using test_support::Profile;

namespace {

const char* const section = "Screen Saver.Zephlume";

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(get(section, "hide mouse", "no"), "no");
    EXPECT_EQ(get(section, "password", nullptr), "");
    write_file("[Other]\nhide mouse=yes\n[Screen Saver.Zephlume]\ntrace=yes\n");
    EXPECT_EQ(get(section, "hide mouse", "no"), "no");
    EXPECT_EQ(get("Missing", "trace", "no"), "no");
    EXPECT_EQ(get(section, "trace", "no"), "yes");
}

TEST_F(Profile, WriteCreatesFolderAndOwnerOnlyFile) {
    ASSERT_FALSE(fs::exists(folder));
    EXPECT_TRUE(put(section, "hide mouse", "yes"));
    EXPECT_EQ(get(section, "hide mouse"), "yes");
    EXPECT_EQ(content(), test_support::host_lines("[Screen Saver.Zephlume]\nhide mouse=yes\n"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});  // no temporaries
}

TEST_F(Profile, MissingConfigurationFoldersAreMadeOnWrite) {
    std::string deep = root + "/not/yet";
    set_env(config_home_variable(), deep.c_str());
    EXPECT_EQ(get(section, "trace", "no"), "no");
    EXPECT_FALSE(fs::exists(root + "/not"));  // reading makes nothing
    EXPECT_TRUE(put(section, "trace", "yes"));
    EXPECT_EQ(get(section, "trace", "no"), "yes");
    EXPECT_TRUE(fs::exists(deep + "/zephlume/control.ini"));
}

TEST_F(Profile, WritesKeepEverythingElseInPlace) {
    write_file("; settings\n[Screen Saver.Zephlume]\nhide mouse=no\ntrace=yes\n\n[Other]\nkey=1\n");
    EXPECT_TRUE(put(section, "hide mouse", "yes"));
    EXPECT_TRUE(put(section, "stay on top", "no"));
    EXPECT_TRUE(put("New", "a", "b"));
    EXPECT_EQ(content(),
              "; settings\n[Screen Saver.Zephlume]\nhide mouse=yes\ntrace=yes\nstay on "
              "top=no\n\n[Other]\nkey=1\n\n[New]\na=b\n");
}

TEST_F(Profile, NullValueRemovesKeyAndNullKeyRemovesSection) {
    write_file("[Screen Saver.Zephlume]\npassword=xyz\ntrace=yes\n[Other]\nkey=1\n");
    EXPECT_TRUE(put(section, "password", nullptr));
    EXPECT_EQ(get(section, "password", ""), "");
    EXPECT_EQ(get(section, "trace"), "yes");
    EXPECT_TRUE(put(section, "password", nullptr));  // already gone
    EXPECT_TRUE(put("Other", nullptr, nullptr));
    EXPECT_EQ(content(), "[Screen Saver.Zephlume]\ntrace=yes\n");
}

TEST_F(Profile, RemovingOrFlushingWithoutAFileMakesNone) {
    EXPECT_TRUE(put(section, "trace", nullptr));
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "control.ini"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(put(nullptr, "trace", "yes"));
}

TEST_F(Profile, ValuesAreCutToTheBufferAndAlwaysTerminated) {
    write_file("[s]\nk=abcdef\n");
    struct Case {
        INT size;
        const char* expected;
    } cases[] = {{1, ""}, {2, "a"}, {6, "abcde"}, {7, "abcdef"}, {100, "abcdef"}};
    for (const Case& c : cases) EXPECT_EQ(get("s", "k", "", c.size), c.expected) << c.size;
    EXPECT_EQ(get("s", "missing", "longdefault", 5), "long");
    char untouched = 'x';
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", &untouched, 0, "control.ini"), 0);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(Profile, NamesCompareWithoutCaseAndValuesAreTrimmed) {
    write_file("  [ screen saver.zephlume ]  \n  Hide Mouse  =  yes  \nquoted=\" a b \"\n");
    EXPECT_EQ(get(section, "hide mouse"), "yes");
    EXPECT_EQ(get(section, "QUOTED"), " a b ");
    EXPECT_TRUE(put(section, "HIDE MOUSE", "no"));
    EXPECT_EQ(get(section, "hide mouse"), "no");
    EXPECT_NE(content().find("Hide Mouse=no"), std::string::npos);
}

TEST_F(Profile, ListsOfSectionsAndKeys) {
    write_file("[a]\nx=1\nyy=2\n[b]\n");
    char buffer[32];
    INT n = GetPrivateProfileString("a", nullptr, "", buffer, sizeof buffer, "control.ini");
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n) + 2), std::string("x\0yy\0\0", 6));
    n = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, "control.ini");
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n) + 2), std::string("a\0b\0\0", 5));
    // Cut lists end in two zeros.
    n = GetPrivateProfileString("a", nullptr, "", buffer, 4, "control.ini");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(buffer, 4), std::string("x\0\0\0", 4));
}

TEST_F(Profile, LineEndingsOfTheFileAreKept) {
    write_file("[s]\r\nk=1\r\n");
    EXPECT_EQ(get("s", "k"), "1");
    EXPECT_TRUE(put("s", "j", "2"));
    EXPECT_EQ(content(), "[s]\r\nk=1\r\nj=2\r\n");
}

TEST_F(Profile, ANewFileTakesTheHostsLineEndingAndAnOldOneKeepsItsOwn) {
    EXPECT_TRUE(put("s", "k", "1"));
    EXPECT_TRUE(put("s", "j", "2"));
    EXPECT_EQ(content(), test_support::host_lines("[s]\nk=1\nj=2\n"));
    write_file("[s]\nk=1\n");
    EXPECT_TRUE(put("s", "j", "2"));
    EXPECT_EQ(content(), "[s]\nk=1\nj=2\n");
}

TEST_F(Profile, TextThatWouldMakeOtherLinesIsRefused) {
    write_file("[s]\nk=1\n");
    const std::string before = content();
    EXPECT_FALSE(put("s", "k", "2\n[s]\nk=3"));
    EXPECT_FALSE(put("s", "k", "2\r"));
    EXPECT_FALSE(put("s", "a=b", "1"));
    EXPECT_FALSE(put("s", "[x]", "1"));
    EXPECT_FALSE(put("s", "", "1"));
    EXPECT_FALSE(put("s]", "k", "1"));
    EXPECT_FALSE(put("", "k", "1"));
    EXPECT_FALSE(put("s", "k", std::string(5000, 'v').c_str()));
    EXPECT_EQ(content(), before);
}

// A line the reader does not understand is skipped: the keys around it
// still read, a write changes only its own line and keeps that one as it
// was.
TEST_F(Profile, LinesNotUnderstoodAreSkippedAndKept) {
    const std::string head = "[Screen Saver.Zephlume]\npassword=ab cd\n";
    const std::string tail = "hide mouse=yes\n[Other]\nk=v\n";
    struct Case {
        const char* what;
        std::string before;  // lines between head and tail
    } cases[] = {
        {"slash comment", "// my note\n"},
        {"bare word", "saver\n"},
        {"unterminated section", "[Screen Saver.Zephlume\n"},
        {"empty key", "=value\n"},
        {"long comment", "; " + std::string(5000, 'x') + "\n"},
        {"long line", "junk=" + std::string(5000, 'x') + "\n"},
        {"control character", "k=a\x1b[2Jb\n"},
        {"crlf line in an lf file", "odd line\r\n"},
    };
    for (const Case& c : cases) {
        const std::string text = head + c.before + tail;
        write_file(text);
        EXPECT_EQ(get(section, "password", ""), "ab cd") << c.what;
        EXPECT_EQ(get(section, "hide mouse", "no"), "yes") << c.what;
        EXPECT_EQ(get("Other", "k", ""), "v") << c.what;
        EXPECT_TRUE(put(section, "hide mouse", "no")) << c.what;
        EXPECT_EQ(content(), head + c.before + "hide mouse=no\n[Other]\nk=v\n") << c.what;
        EXPECT_TRUE(put(section, "trace", "yes")) << c.what;
        EXPECT_TRUE(put(section, "trace", nullptr)) << c.what;
        EXPECT_EQ(content(), head + c.before + "hide mouse=no\n[Other]\nk=v\n") << c.what;
    }
    // A bare word in another section, and a comment after a section name,
    // which still names the section.
    write_file("[Other]\nword\n[Screen Saver.Zephlume] ; saver\npassword=ab cd\n");
    EXPECT_EQ(get(section, "password", ""), "ab cd");
    EXPECT_TRUE(put(section, "trace", "yes"));
    EXPECT_EQ(content(),
              "[Other]\nword\n[Screen Saver.Zephlume] ; saver\npassword=ab cd\ntrace=yes\n");
    // A last line without an ending is kept so while it stays last.
    write_file("[s]\nk=1\nno ending");
    EXPECT_TRUE(put("s", "k", "2"));
    EXPECT_EQ(content(), "[s]\nk=2\nno ending");
    // Such a line that ends in a carriage return stays not understood when
    // a line is added after it: "k = 1\r" must not turn into an entry that
    // hides the new value.
    write_file("[s]\nk = 1\r");
    EXPECT_EQ(get("s", "k", "none"), "none");
    EXPECT_TRUE(put("s", "k", "2"));
    EXPECT_EQ(get("s", "k", "none"), "2");
    EXPECT_EQ(content(), "[s]\nk = 1\r\r\nk=2\n");
}

// A file that cannot be read at all reads as missing keys, and a write
// never changes it.
TEST_F(Profile, UnreadableFilesReadAsDefaultsAndAreNeverMadeWorse) {
    const std::string valid = "[Screen Saver.Zephlume]\nhide mouse=yes\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"binary", std::string("[Screen Saver.Zephlume]\nhide mouse=yes\n\0\x01\x02\xff", 44)},
        {"megabyte line", valid + "junk=" + std::string(3 << 20, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        write_file(c.text);
        EXPECT_EQ(get(section, "hide mouse", "no"), "no") << c.what;
        EXPECT_FALSE(put(section, "hide mouse", "no")) << c.what;
        EXPECT_FALSE(put(section, "hide mouse", nullptr)) << c.what;
        EXPECT_FALSE(put(section, nullptr, nullptr)) << c.what;
        EXPECT_TRUE(content() == c.text) << c.what;
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"}) << c.what;
    }
}

TEST_F(Profile, AWriteThatWouldPassTheReadersLimitIsRefusedWhole) {
    // The reader takes files of up to 1 MiB (1,048,576 bytes). This one is
    // 1,048,566 bytes: the 39 of its section and key, 1,048 comment lines
    // of 1,000 bytes, and one of 527.
    std::string text = "[Screen Saver.Zephlume]\nhide mouse=yes\n";
    for (int i = 0; i < 1048; ++i) text += ";" + std::string(998, 'c') + "\n";
    text += ";" + std::string(525, 'c') + "\n";
    ASSERT_EQ(text.size(), 1048566u);
    write_file(text);
    EXPECT_EQ(get(section, "hide mouse", "no"), "yes");
    // "trace=yes\n" is 10 bytes: exactly the limit, still a file the reader takes.
    EXPECT_TRUE(put(section, "trace", "yes"));
    ASSERT_EQ(content().size(), 1048576u);
    EXPECT_EQ(get(section, "trace", "no"), "yes");
    // One byte more is refused, and nothing of it is written.
    const std::string full = content();
    EXPECT_FALSE(put(section, "n", "y"));
    EXPECT_FALSE(put("Another", "trace", "yes"));
    EXPECT_TRUE(content() == full);
    EXPECT_EQ(get(section, "hide mouse", "no"), "yes");
    EXPECT_EQ(get(section, "trace", "no"), "yes");
    // Writes that make it smaller still go through.
    EXPECT_TRUE(put(section, "trace", nullptr));
    EXPECT_EQ(content().size(), 1048566u);
}

// A write killed between naming its temporary and the rename leaves the
// temporary; the next write removes it.
TEST_F(Profile, ALeftOverTemporaryGoesWithTheNextWrite) {
    write_file("[s]\nk=1\n");
    { std::ofstream(folder + "/.control.ini.tmp") << "[s]\nk=half"; }
    EXPECT_EQ(get("s", "k"), "1");
    EXPECT_TRUE(put("s", "k", "2"));
    EXPECT_EQ(content(), "[s]\nk=2\n");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});
}

TEST_F(Profile, ByteOrderMarkIsKept) {
    write_file("\xEF\xBB\xBF[s]\nk=1\n");
    EXPECT_EQ(get("s", "k"), "1");
    EXPECT_TRUE(put("s", "k", "2"));
    EXPECT_EQ(content(), "\xEF\xBB\xBF[s]\nk=2\n");
}

TEST_F(Profile, AFileThatIsNoRegularFileIsLeftAlone) {
    fs::create_directories(path);  // a folder in its place
    EXPECT_EQ(get(section, "trace", "no"), "no");
    EXPECT_FALSE(put(section, "trace", "yes"));
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(Profile, WritesFailSilentlyWhereNoFolderCanBeMade) {
    // The configuration folder's place is taken by a file.
    std::ofstream(root + "/zephlume") << "not a folder";
    EXPECT_FALSE(put(section, "trace", "yes"));
    EXPECT_EQ(get(section, "trace", "no"), "no");
}

TEST_F(Profile, PathsWithFoldersAreDosStyle) {
    std::string dos = root + "\\other.ini";
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", dos.c_str()));
    EXPECT_TRUE(fs::exists(root + "/other.ini"));
    char buffer[8];
    GetPrivateProfileString("s", "k", "", buffer, sizeof buffer, dos.c_str());
    EXPECT_STREQ(buffer, "v");
}

}  // namespace
