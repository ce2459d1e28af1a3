/*
 * Checks a reference-counted string, its number parsing, line reading and scrambling, and the
 * block pool that its bodies and heap-made handles come from. Copies share one body, so tests
 * compare body addresses and reference counts to see when an operation works in place and when it
 * has to take a new body. The pool tests first empty a free list, which forces the next allocation
 * to ask the pool for a block; that makes block counts exact and lets an armed failure hit the
 * operation under test.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/list.h"
#include "report_log.h"

namespace {

std::string printed(const String& s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

TEST(String, CopySharesTheBodyAndOutlivesTheOriginal) {
    String copy;
    {
        String original("shared");
        copy = original;
        EXPECT_EQ(copy.rep(), original.rep());
        EXPECT_EQ(original.refs(), 2);
        String third(original);
        EXPECT_EQ(third.refs(), 3);
    }
    // Leaving the block destroyed the original and the third handle, taking the count from 3 to 1;
    // the body lives on for the copy.
    EXPECT_EQ(copy.refs(), 1);
    EXPECT_STREQ(copy.chars(), "shared");
}

TEST(String, SelfAssignmentKeepsTheText) {
    String s("self");
    const String& alias = s;
    // The body has a single reference here. Releasing it before taking the new one would free the
    // very text being assigned.
    s = alias;
    EXPECT_EQ(s.refs(), 1);
    EXPECT_STREQ(s.chars(), "self");
}

TEST(String, AssigningTextReusesAnUnsharedBodyOnlyWhenItFits) {
    String s("abcdef");
    const StringRep* body = s.rep();
    const char* buffer = body->chars;
    s = "abc";
    EXPECT_EQ(s.rep(), body);
    // The character buffer must be the same as well as the body: three letters fit where six were.
    EXPECT_EQ(s.rep()->chars, buffer);
    EXPECT_STREQ(s.chars(), "abc");

    s = "longer than abc";
    EXPECT_STREQ(s.chars(), "longer than abc");

    // With a second handle on the body, even the short "x" needs a new one; writing in place would
    // change the sharer's text.
    String sharer(s);
    s = "x";
    EXPECT_NE(s.rep(), sharer.rep());
    EXPECT_STREQ(sharer.chars(), "longer than abc");
    EXPECT_STREQ(s.chars(), "x");
}

TEST(String, AssigningAPieceOfItsOwnText) {
    String s("hello world");
    // The source points into the string's own buffer, so it has to be copied before that buffer is
    // overwritten or released.
    s = s.chars() + 6;
    EXPECT_STREQ(s.chars(), "world");
}

TEST(String, NumberTexts) {
    EXPECT_STREQ(String(int16_t{-32768}).chars(), "-32768");
    // Written as a subtraction because 2147483648 itself does not fit a 32-bit int.
    EXPECT_STREQ(String(int32_t{-2147483647 - 1}).chars(), "-2147483648");
    EXPECT_STREQ(String(int32_t{0}).chars(), "0");
    EXPECT_STREQ(String(0.1).chars(), "0.1");
    // Doubles print with six significant digits, so 1234567 is rounded and goes to exponent form.
    EXPECT_STREQ(String(1234567.0).chars(), "1.23457e+06");
    EXPECT_STREQ(String(-1e-300).chars(), "-1e-300");
}

TEST(String, NumericValue) {
    struct Case {
        const char* text;
        double value;
    };
    // The value is that of the longest leading part that forms a decimal number, or 0 if there is
    // none. An exponent without digits is ignored, so "1e+" is 1. Unlike strtod, hexadecimal and
    // "inf" are not accepted: "0x10" stops after the first 0.
    const Case cases[] = {
        {"  3.5", 3.5}, {"-2e3x", -2000.0}, {"12abc", 12.0}, {"", 0.0},    {"abc", 0.0},
        {"-", 0.0},     {".", 0.0},         {".5", 0.5},     {"7.", 7.0},  {"1e", 1.0},
        {"1e+", 1.0},   {"\t+4", 4.0},      {"0x10", 0.0},   {"inf", 0.0}, {"1,5", 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.text).value(), c.value) << c.text;
}

TEST(String, DecimalValueNeverReadsPastItsLength) {
    // Only the first two characters belong to the number text.
    const char text[] = {'4', '2', '7', '7'};
    // The array has no terminating zero, so the length alone can stop the parser.
    EXPECT_EQ(decimal_value(text, 2), 42.0);
    EXPECT_EQ(decimal_value(text, 0), 0.0);
    const char exponent[] = {'1', 'e', '5'};
    // The 5 lies outside the given length, which leaves "1e" and so 1, not 100000.
    EXPECT_EQ(decimal_value(exponent, 2), 1.0);
}

TEST(String, Concatenation) {
    String a("ab");
    String b("cd");
    EXPECT_STREQ((a + b).chars(), "abcd");
    EXPECT_STREQ(("x" + b).chars(), "xcd");
    EXPECT_STREQ((a + "y").chars(), "aby");

    String sharer(a);
    // The body is shared at this point, so appending must build a new one and leave the sharer at
    // "ab".
    a += b;
    EXPECT_STREQ(a.chars(), "abcd");
    EXPECT_STREQ(sharer.chars(), "ab");
    // Source and target are the same string: the length to copy must be the 4 characters from
    // before the append.
    a += a;
    EXPECT_STREQ(a.chars(), "abcdabcd");
}

TEST(String, EqualityComparesTexts) {
    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_FALSE(String("abc") == String("abd"));
    EXPECT_FALSE(String("abc") == String("ab"));
    EXPECT_TRUE(String() == String(""));
}

TEST(String, Substring) {
    struct Case {
        int16_t start;
        int16_t n;
        const char* expected;
    };
    // A count of -1 means up to the end, and a count beyond the end is cut. A start equal to the
    // length, 6, is allowed and gives an empty text.
    const Case cases[] = {
        {2, -1, "cdef"}, {1, 3, "bcd"}, {4, 10, "ef"}, {6, -1, ""}, {0, 0, ""}, {0, 6, "abcdef"},
    };
    String s("abcdef");
    for (const Case& c : cases) {
        EXPECT_STREQ(s.substring(c.start, c.n).chars(), c.expected) << c.start << "," << c.n;
    }
}

TEST(String, SplitIntoTokens) {
    List<String> tokens;
    // Left in the list to show that split empties it before adding tokens.
    tokens.append("stale");
    String s("3, 4)");
    // Every character of the second argument separates on its own, and runs of them produce no
    // empty tokens: the comma with its space, and the closing bracket at the end, add nothing.
    // With no separators at all the whole text is one token.
    EXPECT_EQ(s.split(tokens, ", )"), 2);
    EXPECT_EQ(printed(s), "3, 4)");
    ASSERT_EQ(tokens.count(), 2);
    EXPECT_STREQ(tokens.at(0)->chars(), "3");
    EXPECT_STREQ(tokens.at(1)->chars(), "4");

    EXPECT_EQ(String("  ,, ").split(tokens, ", "), 0);
    EXPECT_EQ(tokens.count(), 0);
    EXPECT_EQ(String("").split(tokens, ","), 0);
    EXPECT_EQ(String("one").split(tokens, ""), 1);
    EXPECT_STREQ(tokens.at(0)->chars(), "one");
}

TEST(String, LowerAndUpperActOnTheSharedBody) {
    String s("Mixed Case 123 [z]");
    String sharer(s);
    // Unlike assignment and appending, changing case works on the body in place, so every handle
    // that shares it sees the new text.
    s.lower();
    EXPECT_STREQ(sharer.chars(), "mixed case 123 [z]");
    s.upper();
    EXPECT_STREQ(s.chars(), "MIXED CASE 123 [Z]");
}

TEST(String, IsComment) {
    struct Case {
        const char* text;
        bool comment;
    };
    // Leading spaces are skipped but a tab is not, and the two slashes must be adjacent.
    const Case cases[] = {
        {"//", true}, {"  //x", true}, {"/", false},    {"  /", false}, {"   ", false},
        {"", false},  {"/ /", false},  {"\t//", false}, {"a//", false},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.text).is_comment(), c.comment) << c.text;
}

TEST(String, ReadLineSkipsEmptyAndCommentLines) {
    // The third line holds just a carriage return. It counts as empty because the carriage return
    // is dropped from the line end, which is also why the result is "first" without one.
    std::istringstream in("\n  // note\n\r\nfirst\r\nsecond\n//tail\n");
    String s("old");
    s.read_line(in);
    EXPECT_STREQ(s.chars(), "first");
    s.read_line(in);
    EXPECT_STREQ(s.chars(), "second");
    // Only a comment is left: the string holds the last line read.
    s.read_line(in);
    EXPECT_STREQ(s.chars(), "");
    EXPECT_TRUE(in.eof());
    s = "kept";
    // The stream is already at its end, so no line is read and the old text stays.
    s.read_line(in);
    EXPECT_STREQ(s.chars(), "kept");
}

TEST(String, ReadLineLastLineWithoutLineEnd) {
    std::istringstream in("only");
    String s;
    s.read_line(in);
    EXPECT_STREQ(s.chars(), "only");
}

TEST(String, ReadLineTakesALongLineInPieces) {
    std::string line(5000, 'x');
    // Marks the first character after a full piece of 4906. Finding it at index 0 of the second
    // read shows that no character was lost at the cut.
    line[4906] = 'y';
    std::istringstream in(line + "\nnext\n");
    String s;
    s.read_line(in);
    EXPECT_EQ(s.length(), 4906u);
    s.read_line(in);
    EXPECT_EQ(s.length(), 5000u - 4906u);
    EXPECT_EQ(s.chars()[0], 'y');
    // The second piece also consumed the line end, otherwise an empty rest would have to be
    // skipped here.
    s.read_line(in);
    EXPECT_STREQ(s.chars(), "next");
}

// An 11-character key; its letters are what the scrambled digits depend on.
constexpr const char* key = "ABCDEFGHIJK";

TEST(String, ScrambleGivesTheStoredForm) {
    String s("a");
    s.scramble(key);
    // 'a' ^ 'A' = 0x20; checksum 0x61.
    EXPECT_STREQ(s.chars(), "20 61");

    String empty("");
    empty.scramble(key);
    // Without characters the stored form is the checksum alone, the sum of nothing.
    EXPECT_STREQ(empty.chars(), "00");

    // The twelfth character uses the first key character again.
    String twelve("aaaaaaaaaaaa");
    twelve.scramble(key);
    // Each character takes two hex digits and a space, and the checksum two more digits, so the
    // length is 3n + 2.
    ASSERT_EQ(twelve.length(), 3u * 12 + 2);
    EXPECT_EQ(std::string(twelve.chars(), 3), "20 ");
    EXPECT_EQ(std::string(twelve.chars() + 30, 3), "2a ");  // 'a' ^ 'K'
    EXPECT_EQ(std::string(twelve.chars() + 33, 3), "20 ");
    // The checksum is the sum of the plain characters modulo 256: 12 * 97 = 1164, and 1164 - 4 *
    // 256 = 140 = 0x8c.
    EXPECT_EQ(std::string(twelve.chars() + 36), "8c");  // 12 * 0x61 mod 256
}

TEST(String, UnscrambleRoundTrips) {
    // Covers a text longer than the 11-character key, a space, and 0x7f, the highest character
    // that is still positive as a signed byte.
    const char* passwords[] = {"a", "secret", "with space ~", "abcdefghijklmnopqrs", "\x7f"};
    for (const char* password : passwords) {
        String s(password);
        s.scramble(key);
        EXPECT_EQ(s.length(), 3 * std::strlen(password) + 2);
        EXPECT_TRUE(s.unscramble(key)) << password;
        EXPECT_STREQ(s.chars(), password);
    }
}

TEST(String, UnscrambleRefusesDamagedText) {
    String stored("secret");
    stored.scramble(key);
    std::string good = stored.chars();

    struct Case {
        std::string text;
        bool ok;
    };
    std::string digit_changed = good;
    // The changed digit alters the first plain character but not the stored checksum, so the two
    // no longer match.
    digit_changed[0] = digit_changed[0] == '0' ? '1' : '0';
    std::string separator_changed = good;
    // The character between two groups is skipped without a look, so this text still unscrambles.
    separator_changed[2] = '#';
    const Case cases[] = {
        {good, true},           {separator_changed, true},
        {digit_changed, false}, {"", false},
        {"20 ", false},         {"206", false},
        {"00 00", false},  // 0 ^ 'A' = 'A', but the checksum says 0
        {"41 00", false},  // 0x41 ^ 'A' = 0: below 32
        {"c1 80", false},  // 0xc1 ^ 'A' = 0x80: negative as a signed byte
    };
    for (const Case& c : cases) {
        String s(c.text.c_str());
        EXPECT_EQ(s.unscramble(key), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_STREQ(s.chars(), c.text.c_str()) << "a failed unscramble keeps the text";
        }
    }
}

TEST(String, UnscrambleReadsUpperCaseAndStrayDigitsAsGiven) {
    // "A" is lowered and counts as 'a' - 48 = 49, not 10: an upper-case
    // checksum digit breaks the checksum.
    String upper("20 6A");
    // The checksum group reads as 16 * 6 + 49 = 145, while the plain 'a' sums to 97.
    EXPECT_FALSE(upper.unscramble(key));
    // A checksum group cut to one digit takes the terminating zero as its
    // second digit: 16 * 6 + (0 - 48) = 48 = '0'; the plain 'a' sums to 0x61.
    String cut("20 6");
    EXPECT_FALSE(cut.unscramble(key));
}

TEST(String, PrintWritesTheTextUnchanged) {
    EXPECT_EQ(printed(String("a\tb c")), "a\tb c");
}

TEST(StringPool, BodiesComeFromBlocksOf256InAddressOrder) {
    // Bodies released by earlier tests would otherwise be handed out first, and no new block would
    // be needed.
    StringRep::free_list.drop_free_objects();
    std::size_t blocks = ensure_block_pool().block_count();
    std::vector<String> strings;
    strings.reserve(257);
    for (int i = 0; i < 256; ++i) strings.emplace_back("x");
    // One block serves exactly 256 bodies, so the count rises by one here and again with the 257th
    // string.
    EXPECT_EQ(ensure_block_pool().block_count(), blocks + 1);
    auto step = reinterpret_cast<const char*>(strings[1].rep()) -
                reinterpret_cast<const char*>(strings[0].rep());
    EXPECT_EQ(step, static_cast<std::ptrdiff_t>(sizeof(StringRep)));
    strings.emplace_back("257th");
    EXPECT_EQ(ensure_block_pool().block_count(), blocks + 2);

    // A released body is the next one handed out.
    const StringRep* freed = strings[10].rep();
    // Drops the sole reference to body 10, which puts it at the front of the free list for the
    // next string.
    strings[10] = strings[0];
    String next("reuse");
    EXPECT_EQ(next.rep(), freed);
}

TEST(StringPool, HandlesMadeOnTheHeapComeFromTheirOwnList) {
    String warm("w");  // bodies have a block of their own already
    String::free_list.drop_free_objects();
    std::size_t blocks = ensure_block_pool().block_count();
    String* a = new String("a");
    String* b = new String(*a);
    EXPECT_EQ(ensure_block_pool().block_count(), blocks + 1);
    EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a),
              static_cast<std::ptrdiff_t>(sizeof(String)));
    EXPECT_EQ(b->refs(), 2);
    delete a;
    EXPECT_STREQ(b->chars(), "a");
    String* c = new String("c");
    // The handle released by the delete is reused first, so the new one gets the same address.
    EXPECT_EQ(c, a);
    delete b;
    delete c;
}

// With the body free list empty and the pool refusing its next block, every
// operation that needs a new body reports once and leaves the string as it
// was.
TEST(StringPool, OutOfMemoryLeavesTheStringAsItWas) {
    String scrambled("pw");
    scrambled.scramble(key);
    struct Case {
        const char* name;
        String start;
        void (*operation)(String&);
    };
    const Case cases[] = {
        {"assign longer text", "short", [](String& s) { s = "a much longer text"; }},
        {"append", "twice", [](String& s) { s += s; }},
        {"scramble", "pw", [](String& s) { s.scramble(key); }},
        {"unscramble", scrambled, [](String& s) { EXPECT_FALSE(s.unscramble(key)); }},
        {"read line", "old",
         [](String& s) {
             std::istringstream in("line\n");
             s.read_line(in);
         }},
    };
    for (const Case& c : cases) {
        String s = c.start;
        // The body now has several handles, so no operation can get by with reusing it in place;
        // each must ask for a new one.
        String sharer(s);
        std::string before = s.chars();
        // This order matters: the strings above needed bodies of their own, so the list is emptied
        // after they are made. The log starts next, and the failure is armed last so that the
        // operation meets it.
        StringRep::free_list.drop_free_objects();
        ReportLog log;
        BlockPool::fail_next_allocations(1);
        c.operation(s);
        EXPECT_EQ(s.chars(), before) << c.name;
        // The same body, not just an equal text: the handle must not be detached when the
        // allocation fails.
        EXPECT_EQ(s.rep(), sharer.rep()) << c.name;
        EXPECT_EQ(log.reports(), (std::vector<Report>{{"error", "Out of memory"}})) << c.name;
    }
}

TEST(StringPool, AStringWithoutABodyReadsAsEmpty) {
    StringRep::free_list.drop_free_objects();
    ReportLog log;
    BlockPool::fail_next_allocations(1);
    // The constructor cannot get a body and leaves the handle with a null one. Reading, copying
    // and comparing must then treat it as the empty text.
    String none("lost");
    EXPECT_EQ(none.rep(), nullptr);
    EXPECT_STREQ(none.chars(), "");
    EXPECT_EQ(none.length(), 0u);
    EXPECT_EQ(log.reports().size(), 1u);
    String copy(none);
    EXPECT_TRUE(copy == String(""));
    // The single armed failure was used up by the constructor, so this assignment gets a body
    // again.
    copy = "found";
    EXPECT_STREQ(copy.chars(), "found");
    // With no body to work on, this has nothing to change and must not follow the null pointer.
    none.lower();
    EXPECT_FALSE(none.is_comment());
}

}  // namespace
