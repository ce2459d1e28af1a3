/*
 * Exercises the Array template on 16-bit integers, floats, Complex values and arrays of arrays,
 * from construction and resizing to sorting, indexing, text parsing and stream input. Test arrays
 * mostly come from make, which fills storage by position, and results are mostly compared through
 * printed, which turns an array into its text form. Elements have two numberings that the tests
 * keep apart: positions in data() start at 0, while operator[], set, fill and range copies count
 * from the array's base. Where requests are refused, a ReportLog declared beforehand collects the
 * messages. The default count and base are state shared between element types, so a test that
 * changes them saves the old values and puts them back.
 */
#include "foundation/array.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/complex.h"
#include "report_log.h"

namespace {

using Int16s = Array<int16_t>;
using Rows = Array<Array<int16_t>>;

// The text does not show the base: an array with base 1 still prints as "[1, 2, 3]". Tests that
// care about the base check it separately.
template <class T>
std::string printed(const Array<T>& a) {
    std::ostringstream out;
    out << a;
    return out.str();
}

// Writes through data(), so the values land in order whatever the base is: make({1, 2, 3}, 1) puts
// 1 at a[1] and 3 at a[3]. The size is cast to 16 bits, so a list must stay below 65536 values.
template <class T>
Array<T> make(std::initializer_list<T> values, int16_t base = 0) {
    Array<T> a(static_cast<uint16_t>(values.size()), base);
    uint16_t k = 0;
    for (const T& v : values) a.data()[k++] = v;
    return a;
}

TEST(Array, Construction) {
    Int16s a(3, 2);
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.base(), 2);
    EXPECT_EQ(a.owns(), 1);
    // With base 2 and count 3 the valid indexes are 2 to 4, so a[4] is position 4 - 2 = 2.
    a[2] = 7;
    a[4] = 9;
    EXPECT_EQ(a.data()[0], 7);
    EXPECT_EQ(a.data()[2], 9);

    Int16s none(0, 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(printed(none), "[]");
}

TEST(Array, DefaultConstructorUsesTheSharedDefaults) {
    // EXPECT checks do not leave the test when they fail, so the restoring lines at the end are
    // still reached. An ASSERT between here and there could return early and leave the changed
    // defaults to later tests.
    uint16_t count = ArrayCommon::default_count;
    int16_t base = ArrayCommon::default_base;
    ArrayCommon::default_count = 4;
    ArrayCommon::default_base = -1;
    Int16s a;
    Array<float> f;
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(a.base(), -1);
    EXPECT_EQ(f.count(), 4);
    EXPECT_EQ(f.base(), -1);
    ArrayCommon::default_count = count;
    ArrayCommon::default_base = base;
}

TEST(Array, CopyConstructorTakesARangeWithTheSourceBase) {
    Int16s source = make<int16_t>({10, 11, 12, 13, 14}, 3);
    struct Case {
        int16_t first;
        int16_t n;
        std::vector<int16_t> expected;
    };
    // The first number is an index in the source's numbering, which starts at 3, and a count of -1
    // takes the whole source. {4, 2} starts at position 4 - 3 = 1 and gives 11, 12. {6, 5} starts
    // at position 3, where two elements are left. {1, 3} moves its start up to index 3 and still
    // gives three elements, so the skipped indexes do not shorten the range.
    const Case cases[] = {
        {0, -1, {10, 11, 12, 13, 14}},  // first ignored
        {4, 2, {11, 12}},
        {3, 0, {}},
        {6, 5, {13, 14}},      // cut at the source's end
        {8, 2, {}},            // starts past the end
        {1, 3, {10, 11, 12}},  // starts before the source: cut at its start
    };
    for (const Case& c : cases) {
        Int16s copy(source, c.first, c.n);
        EXPECT_EQ(copy.base(), 3);
        EXPECT_EQ(copy.owns(), 1);
        // This has to be an ASSERT: with a wrong count, the loop below could read past the end of
        // c.expected.
        ASSERT_EQ(copy.count(), c.expected.size()) << c.first << "," << c.n;
        // A range copy has storage of its own, even when it takes the whole source.
        EXPECT_NE(copy.data(), source.data());
        for (uint16_t k = 0; k < copy.count(); ++k) EXPECT_EQ(copy.data()[k], c.expected[k]);
    }
}

TEST(Array, Resize) {
    Int16s a = make<int16_t>({1, 2, 3, 4, 5, 6, 7, 8});
    a.resize(5, 1, 0);
    EXPECT_EQ(a.count(), 8);  // never shrinks without exact
    a.resize(5, 1, 1);
    EXPECT_EQ(printed(a), "[1, 2, 3, 4, 5]");
    a.resize(7, 1, 0);
    EXPECT_EQ(a.count(), 7);
    // Growing from 5 to 7 with 1 as the second argument keeps the old elements. The comparison
    // stops after five because the values of the two new ones are not part of what is tested.
    EXPECT_EQ(Int16s(a, 0, 5), make<int16_t>({1, 2, 3, 4, 5}));
    // With 0 as the second argument just the count is checked, not what the elements hold.
    a.resize(3, 0, 1);
    EXPECT_EQ(a.count(), 3);
    a.resize(0, 1, 1);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.base(), 0);
}

TEST(Array, ResizeOfRowsMakesNewRowsByTheDefaultConstructor) {
    uint16_t count = ArrayCommon::default_count;
    // A default count of 2 makes new rows recognisable, since the existing row has three elements.
    ArrayCommon::default_count = 2;
    Rows rows(Rows("[[1,2,3]]"));
    rows.resize(3, 1, 1);
    EXPECT_EQ(rows.data()[0], make<int16_t>({1, 2, 3}));
    EXPECT_EQ(rows.data()[1].count(), 2);
    EXPECT_EQ(rows.data()[2].count(), 2);
    ArrayCommon::default_count = count;
}

TEST(Array, SetGrowsByExactlyWhatItNeeds) {
    Int16s a = make<int16_t>({1, 2, 3}, 1);
    // Index 4 with base 1 is position 3, one past the end, so the count goes from 3 to 4.
    a.set(4, 9);
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(printed(a), "[1, 2, 3, 9]");
    a.set(2, 5);
    EXPECT_EQ(printed(a), "[1, 5, 3, 9]");
    // Index 7 is position 6, which needs seven elements. Positions 4 and 5 come into being on the
    // way, and their values are not checked.
    a.set(7, 6);
    EXPECT_EQ(a.count(), 7);
    EXPECT_EQ(a[7], 6);
    EXPECT_EQ(a.base(), 1);
}

TEST(Array, ArraysOverForeignStorageNeverGrow) {
    int16_t storage[3] = {1, 2, 3};
    ReportLog log;
    {
        // The view works directly on storage and does not own it. The inner block destroys it
        // before storage is read, so the checks below also cover what its destructor leaves
        // behind.
        Int16s view(storage, 3, 0);
        EXPECT_EQ(view.owns(), 0);
        // Even an exact shrink leaves the count alone, and without a message: the log below holds
        // just the three refused extensions.
        view.resize(2, 1, 1);
        EXPECT_EQ(view.count(), 3);
        view.set(1, 7);
        // Index 5 needs six elements, which gives the report "6 to 3". The value 8 is dropped.
        view.set(5, 8);
        EXPECT_EQ(view.count(), 3);
        view.resize(300);
        view.set(-1, 9);  // position 65535: a 32-bit request
    }
    EXPECT_EQ(storage[1], 7);
    EXPECT_EQ(storage[2], 3);
    EXPECT_EQ(log.reports(), (std::vector<Report>{
                                 {"Array", "Cannot extend non-deletable array: 6 to 3"},
                                 {"Array", "Cannot extend non-deletable array: 300 to 3"},
                                 {"Array", "Cannot extend non-deletable array: 65536 to 3"},
                             }));
}

TEST(Array, BlocksStayWithin64K) {
    // The limits match 65535 bytes divided by the element size, rounded down: 65535 / 2 = 32767,
    // 65535 / 4 = 16383, and 65535 / 16 = 4095 for Complex.
    EXPECT_EQ(Int16s::max_count, 32767);
    EXPECT_EQ(Array<float>::max_count, 16383);
    EXPECT_EQ(Array<Complex>::max_count, 4095);

    ReportLog log;
    Int16s a = make<int16_t>({4, 5});
    a.resize(32767, 1, 0);
    EXPECT_EQ(a.count(), 32767);
    // One element over the limit is refused outright: the array keeps its count and contents
    // instead of growing as far as it could.
    a.resize(32768, 1, 0);
    EXPECT_EQ(a.count(), 32767);
    a.set(-1, 3);  // position 65535: would need 65536 elements
    EXPECT_EQ(a.count(), 32767);
    EXPECT_EQ(a.data()[1], 5);
    // A constructor has no earlier state to keep, so a refused size leaves an empty array.
    Array<Complex> c(4096, 0);
    EXPECT_EQ(c.count(), 0);
    ASSERT_EQ(log.reports().size(), 3u);
    EXPECT_EQ(
        log.reports()[0],
        (Report{"Array", "Cannot make an array of 32768 elements: at most 32767 fit in 64 KB"}));
    EXPECT_EQ(log.reports()[1].text,
              "Cannot make an array of 65536 elements: at most 32767 fit in 64 KB");
}

TEST(Array, Fill) {
    Int16s a = make<int16_t>({1, 2, 3, 4, 5}, 10);
    // Index 11 with base 10 is position 1, so positions 1 to 3 become 0 and both ends stay.
    a.fill(11, 3, 0);
    EXPECT_EQ(printed(a), "[1, 0, 0, 0, 5]");
    a.fill(7);
    EXPECT_EQ(printed(a), "[7, 7, 7, 7, 7]");
}

TEST(Array, AssignmentKeepsTheTargetWhenTheCountsMatch) {
    Int16s source = make<int16_t>({1, 2, 3}, 1);
    Int16s same_count = make<int16_t>({0, 0, 0}, 0);
    int16_t* storage = same_count.data();
    // Equal counts copy the elements into the existing storage, so the target's base and data
    // pointer survive.
    same_count = source;
    EXPECT_EQ(same_count.base(), 0);
    EXPECT_EQ(same_count.data(), storage);
    EXPECT_EQ(printed(same_count), "[1, 2, 3]");

    Int16s other_count = make<int16_t>({0, 0, 0, 0}, 0);
    // Different counts make the target take over the source's base as well as its count.
    other_count = source;
    EXPECT_EQ(other_count.count(), 3);
    EXPECT_EQ(other_count.base(), 1);
    EXPECT_EQ(other_count, source);

    int16_t foreign[2] = {0, 0};
    Int16s view(foreign, 2, 0);
    // The counts 2 and 3 differ, so the view gets storage of its own and becomes an owner; the
    // foreign array is no longer written.
    view = source;
    EXPECT_EQ(view.owns(), 1);
    EXPECT_EQ(view, source);
    EXPECT_EQ(foreign[0], 0);

    const Int16s& same = source;
    // Self-assignment must leave the elements as they were.
    source = same;
    EXPECT_EQ(printed(source), "[1, 2, 3]");
}

TEST(Array, Equality) {
    EXPECT_EQ(make<int16_t>({1, 2}), make<int16_t>({1, 2}));
    // Equality includes the base: the same elements numbered from 1 are a different array.
    EXPECT_NE(make<int16_t>({1, 2}), make<int16_t>({1, 2}, 1));
    EXPECT_NE(make<int16_t>({1, 2}), make<int16_t>({1, 3}));
    EXPECT_NE(make<int16_t>({1, 2}), make<int16_t>({1, 2, 3}));
    EXPECT_EQ(Rows("[[1,2],[3]]"), Rows("[[1, 2], [3]]"));
    EXPECT_NE(Rows("[[1,2],[3]]"), Rows("[[1,2],[4]]"));
    EXPECT_EQ(make<Complex>({{1, 2}}), make<Complex>({{1, 2}}));
    EXPECT_NE(make<Complex>({{1, 2}}), make<Complex>({{1, 3}}));
}

TEST(Array, Sort) {
    struct Case {
        std::vector<int16_t> values;
        int16_t ascending;
        const char* expected;
    };
    // The longer rows combine repeated keys with both ends of the 16-bit range. Comparing by a
    // 16-bit difference would fail there, since 32767 - (-32768) does not fit.
    const Case cases[] = {
        {{3, 1, 2}, 1, "[1, 2, 3]"},
        {{3, 1, 2}, 0, "[3, 2, 1]"},
        {{}, 1, "[]"},
        {{5}, 1, "[5]"},
        {{2, 1}, 1, "[1, 2]"},
        {{4, -7, 4, 0, 32767, -32768, 4, 1}, 1, "[-32768, -7, 0, 1, 4, 4, 4, 32767]"},
        {{4, -7, 4, 0, 32767, -32768, 4, 1}, 0, "[32767, 4, 4, 4, 1, 0, -7, -32768]"},
    };
    for (const Case& c : cases) {
        Int16s a(static_cast<uint16_t>(c.values.size()), 0);
        for (uint16_t k = 0; k < a.count(); ++k) a.data()[k] = c.values[k];
        a.sort(c.ascending);
        EXPECT_EQ(printed(a), c.expected);
    }
}

// Equal keys expose the order of the heap sort's steps: the index sort of
// these values must give exactly the positions the procedure gives.
TEST(Array, IndexFollowsTheHeapSortStepForStep) {
    Array<float> f = make<float>({0.5f, 2.0f, 1.0f});
    Int16s x(0, 0);
    // The entries are indexes into f, largest value first: 2.0 at 1, 1.0 at 2, 0.5 at 0. The array
    // itself stays unsorted, as the last check on f shows.
    f.index(x, 0);
    EXPECT_EQ(printed(x), "[1, 2, 0]");
    f.index(x, 1);
    EXPECT_EQ(printed(x), "[0, 2, 1]");
    EXPECT_EQ(printed(f), "[0.5, 2, 1]");

    // All keys equal: the procedure's order, worked through by hand.
    Int16s ties = make<int16_t>({7, 7, 7, 7});
    // With equal keys no sift moves anything, so each step just swaps the root with the last entry
    // of the shrinking heap: 0 1 2 3, then 3 1 2 0, then 2 1 3 0, then 1 2 3 0.
    ties.index(x, 1);
    EXPECT_EQ(printed(x), "[1, 2, 3, 0]");
    // Entries follow the source's base 5, so they run from 5 to 9: the ones sit at 6 and 8, the
    // twos at 7, 9 and 5. The index array keeps its own base 0.
    Int16s mixed = make<int16_t>({2, 1, 2, 1, 2}, 5);
    mixed.index(x, 1);
    EXPECT_EQ(printed(x), "[6, 8, 7, 9, 5]");
    EXPECT_EQ(x.base(), 0);
}

TEST(Array, IndexOfTinyArrays) {
    Int16s x = make<int16_t>({9, 9, 9}, 2);
    Int16s one = make<int16_t>({42}, 4);
    one.index(x, 1);
    EXPECT_EQ(printed(x), "[4, 9, 9]");  // only the first entry set
    EXPECT_EQ(x.base(), 2);

    Int16s empty_x(0, 0);
    one.index(empty_x, 1);
    EXPECT_EQ(printed(empty_x), "[4]");

    Int16s none(0, 0);
    // An empty source empties the index array, whereas a single element leaves its extra entries
    // in place.
    none.index(x, 1);
    EXPECT_EQ(x.count(), 0);
}

TEST(Array, IndexOrdersLikeTheSort) {
    // A value sequence with many ties; index gives the permutation the sort
    // applies, so sorting by the index reproduces the sorted array.
    Int16s a(40, 0);
    // The remainders run through 0, 2, 4, 1, 3 again and again, so each of the five values occurs
    // eight times.
    for (int16_t k = 0; k < 40; ++k) a.data()[k] = static_cast<int16_t>((k * 7) % 5);
    for (int16_t ascending : {int16_t{0}, int16_t{1}}) {
        Int16s x(0, 0);
        a.index(x, ascending);
        Int16s sorted = a;
        sorted.sort(ascending);
        // Compares values rather than positions, so the check does not depend on the order among
        // ties.
        for (uint16_t p = 0; p < 40; ++p) EXPECT_EQ(a[x.data()[p]], sorted.data()[p]);
    }
}

TEST(Array, PrintForms) {
    EXPECT_EQ(printed(Int16s(0, 0)), "[]");
    EXPECT_EQ(printed(make<int16_t>({7})), "[7]");
    EXPECT_EQ(printed(make<uint16_t>({65535, 0})), "[65535, 0]");
    EXPECT_EQ(printed(make<float>({0.1f, -2.5f, 1e10f})), "[0.1, -2.5, 1e+10]");
    EXPECT_EQ(printed(make<Complex>({{1, -0.5}, {0, 2}})), "[(1, -0.5), (0, 2)]");
    EXPECT_EQ(printed(Rows("[[1,2],[3,4]]")), "[[1, 2], [3, 4]]");
}

TEST(Array, TextConstructor) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A list without elements gives one zero, not an empty array. Fractions are cut toward zero,
    // and integers beyond 16 bits wrap: 40000 - 65536 = -25536. Far larger values such as 1e30
    // give 0.
    const Case cases[] = {
        {"[3, -1.7, 8]", "[3, -1, 8]"},
        {"   [ 1 , 2 ]", "[1, 2]"},
        {"[]", "[0]"},
        {"[ ]", "[0]"},
        {"no bracket", "[0]"},
        {"", "[0]"},
        {"[1,,2]", "[1, 0, 2]"},
        {"[1, 2", "[1, 2]"},      // ends without "]"
        {"[1, 2,", "[1, 2, 0]"},  // ends after a separator
        {"[", "[0]"},
        {"x[5] [6]", "[5]"},
        {"[1e2, 2.5e-1, -0.9, 40000, -40000]", "[100, 0, 0, -25536, 25536]"},
        {"[1e30, -1e400, 1e400]", "[0, 0, 0]"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(Int16s(c.text)), c.expected) << c.text;

    Int16s parsed("[4, 5]");
    EXPECT_EQ(parsed.base(), 0);
    // Here -1 wraps to 65535, and 70000.9 loses its fraction and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(printed(Array<uint16_t>("[-1, 70000.9]")), "[65535, 4464]");
    EXPECT_EQ(printed(Array<float>("[0.25, -3, 1e39]")), "[0.25, -3, inf]");
}

TEST(Array, TextConstructorNests) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A bracketed list where a number is expected counts as one element of value 0, as [9,9] does.
    // A plain number where a row is expected gives the row [0].
    const Case cases[] = {
        {"[[1,2],[3,4]]", "[[1, 2], [3, 4]]"},
        {"[[1,2], [3]]", "[[1, 2], [3]]"},
        {"[[1,[9,9],2],[3]]", "[[1, 0, 2], [3]]"},
        {"[[1,2]", "[[1, 2]]"},
        {"[[1,2", "[[1, 2]]"},
        {"[[", "[[0]]"},
        {"[]", "[[0]]"},
        {"[5]", "[[0]]"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(Rows(c.text)), c.expected) << c.text;
    EXPECT_EQ(printed(Array<Array<uint16_t>>("[[1],[2,3]]")), "[[1], [2, 3]]");
}

TEST(Array, TextThatEndsAbruptlyIsReadOnlyToItsEnd) {
    // Every prefix of a nested text, each in a buffer of its own size, so
    // that a read past the end is caught by the address sanitizer.
    const std::string full = "[[12, -3], [4.5e1], [], [7,8,9]]";
    // The bound is inclusive, so the empty text and the complete one are tried too.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        std::vector<char> exact(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        exact.push_back('\0');
        Rows rows{String(exact.data())};
        EXPECT_GE(rows.count(), 1);
        Int16s flat{String(exact.data())};
        EXPECT_GE(flat.count(), 1);
    }
}

TEST(Array, StreamReaderStoresTokensThroughSet) {
    std::istringstream in("5 6\t 7\n\n// 1 2 3 4 5\n  8\r\n9 10 11 12\n");
    // Base 3 shows that tokens are stored from the array's first index, not from index 0.
    Int16s a = make<int16_t>({1, 2}, 3);
    in >> a;
    EXPECT_EQ(printed(a), "[5, 6, 7]");
    EXPECT_EQ(a.base(), 3);
    in >> a;  // empty line
    in >> a;  // comment
    EXPECT_EQ(printed(a), "[5, 6, 7]");
    in >> a;  // elements past the last token keep their values
    // The carriage return before the newline does not count as a further token.
    EXPECT_EQ(printed(a), "[8, 6, 7]");
    in >> a;
    // The fourth token lies past the end, so the array grows from 3 to 4 elements.
    EXPECT_EQ(printed(a), "[9, 10, 11, 12]");
    in >> a;
    EXPECT_TRUE(in.eof());
    in >> a;
    EXPECT_EQ(printed(a), "[9, 10, 11, 12]");
}

TEST(Array, StreamReaderReadsRowsAndFloats) {
    std::istringstream rows_in("[1,2] [3]\n");
    Rows rows(1, 0);
    rows_in >> rows;
    // Whitespace separates tokens, so "[1,2]" is one token and becomes one row; the second row
    // makes the array grow.
    EXPECT_EQ(printed(rows), "[[1, 2], [3]]");

    std::istringstream floats_in("0.5 x -1e-3");
    Array<float> f(0, 0);
    floats_in >> f;
    // A token that is no number still takes up its place, as 0.
    EXPECT_EQ(printed(f), "[0.5, 0, -0.001]");
}

TEST(Array, StreamReaderTakesALongLineInPieces) {
    // "1 " 511 times, then "23456": the first read stops after 1024
    // characters, inside the last number.
    std::string line;
    // These are 1022 characters, which leaves room for just "23" in the first read. The second
    // read starts with "456", and the third gets the line with 7.
    for (int k = 0; k < 511; ++k) line += "1 ";
    line += "23456\n7\n";
    std::istringstream in(line);
    Int16s a(0, 0);
    in >> a;
    ASSERT_EQ(a.count(), 512);
    EXPECT_EQ(a.data()[510], 1);
    EXPECT_EQ(a.data()[511], 23);
    in >> a;
    EXPECT_EQ(a.data()[0], 456);
    // The second read stored a single token, so this element still has its value from the first.
    EXPECT_EQ(a.data()[1], 1);
    in >> a;
    EXPECT_EQ(a.data()[0], 7);
}

}  // namespace
