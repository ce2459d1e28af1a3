/*
 * Checks a matrix of 16-bit integers: its shape, copying, resizing, wrapping arithmetic, and its
 * text form written and read back. Small matrices are built from flat value lists, and results are
 * often compared as printed text, which covers dimensions and elements in one check. The reader
 * runs over a table of texts; each case starts from a known matrix and compares both what is left
 * in it and the errors reported meanwhile. Two tests dirty freed heap blocks first, so that an
 * element nobody set is likely to show up as non-zero.
 */
#include "foundation/matrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "report_log.h"

namespace {

std::string printed(const Matrix& matrix) {
    std::ostringstream out;
    out << matrix;
    return out.str();
}

std::string printed(const Array<int16_t>& a) {
    std::ostringstream out;
    out << a;
    return out.str();
}

// Takes the values row by row. The iterator is not checked against the end of the list, so callers
// must pass at least m * n values.
Matrix make(uint16_t m, uint16_t n, std::initializer_list<int16_t> values) {
    Matrix matrix(m, n);
    auto v = values.begin();
    for (int16_t i = 0; i < m; ++i) {
        for (int16_t j = 0; j < n; ++j) matrix[i][j] = *v++;
    }
    return matrix;
}

TEST(Matrix, ConstructionShapesEveryRow) {
    Matrix a(3, 4);
    EXPECT_EQ(a.m, 3);
    EXPECT_EQ(a.n, 4);
    EXPECT_EQ(a.rows.count(), 3);
    EXPECT_EQ(a.rows.base(), 0);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].count(), 4);
        EXPECT_EQ(a[i].base(), 0);
    }
    Matrix unit;
    EXPECT_EQ(unit.m, 1);
    EXPECT_EQ(unit.n, 1);
    EXPECT_EQ(unit[0].count(), 1);
}

TEST(Matrix, CopyIsDeep) {
    Matrix a = make(2, 2, {1, 2, 3, 4});
    Matrix b(a);
    // If the copy shared its rows with the source, this write would show up in a[0][0].
    b[0][0] = 9;
    EXPECT_EQ(a[0][0], 1);
    EXPECT_EQ(printed(b), "Matrix(2, 2)\r\n[9, 2]\r\n[3, 4]\r\n");
    // Starts with one row of three, so the assignment has to change both dimensions as well as the
    // elements.
    Matrix c(1, 3);
    c = a;
    EXPECT_EQ(printed(c), printed(a));
}

TEST(Matrix, Print) {
    EXPECT_EQ(printed(make(1, 2, {7, -1})), "Matrix(1, 2)\r\n[7, -1]\r\n");
    EXPECT_EQ(printed(make(2, 3, {1, 2, 3, 4, 5, 6})),
              "Matrix(2, 3)\r\n[1, 2, 3]\r\n[4, 5, 6]\r\n");
}

TEST(Matrix, ResizeKeepsOrDropsElements) {
    Matrix a = make(2, 2, {1, 2, 3, 4});
    // Widening from two columns to three keeps each old element at its own row and column: row 1
    // still begins 3, 4. Shrinking to 1 x 1 afterwards leaves just the element at [0][0].
    a.resize(2, 3, 1, 0);
    EXPECT_EQ(a.n, 3);
    EXPECT_EQ(a[1][0], 3);
    EXPECT_EQ(a[1][1], 4);
    a.resize(1, 1, 1, 1);
    EXPECT_EQ(printed(a), "Matrix(1, 1)\r\n[1]\r\n");
}

// Rows added by a resize have the matrix's column count even when another
// matrix set the array defaults since.
TEST(Matrix, ResizeAddsRowsOfTheRightLength) {
    Matrix a = make(2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Matrix other(1, 1);
    a.resize(4, 5, 1, 0);
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(a[i].count(), 5) << i;
    // Writes the last element of an added row, then checks the last element of an old one: a row
    // allocated too short could let the write land elsewhere.
    a[3][4] = 1;
    EXPECT_EQ(a[1][4], 10);
}

TEST(Matrix, FillAndSum) {
    Matrix a(2, 3);
    // 32767 is the largest int16_t, so adding 1 wraps to -32768. The one element that gets -5
    // stays in range: 32767 - 5 = 32762.
    a.fill(32767);
    Matrix b(2, 3);
    b.fill(1);
    b[1][2] = -5;
    a += b;
    EXPECT_EQ(printed(a),
              "Matrix(2, 3)\r\n[-32768, -32768, -32768]\r\n[-32768, -32768, 32762]\r\n");
}

TEST(Matrix, Products) {
    Matrix a = make(2, 2, {1, 2, 3, 4});
    Array<int16_t> x("[1, 1]");
    // The result array starts with four elements, so each product must set its length too. By
    // rows: 1+2 = 3 and 3+4 = 7. Transposed, by columns: 1+3 = 4 and 2+4 = 6.
    Array<int16_t> y("[9, 9, 9, 9]");
    a.multiply(x, y);
    EXPECT_EQ(printed(y), "[3, 7]");
    a.multiply_transposed(x, y);
    EXPECT_EQ(printed(y), "[4, 6]");

    // A matrix that is not square tells the two directions apart. Times [1, 2, 3] the rows give 1
    // + 2*3 = 7 and 2, two values; transposed, the columns times [1, 1] give three values, 1, 1
    // and 2.
    Matrix wide = make(2, 3, {1, 0, 2, 0, 1, 0});
    Array<int16_t> v("[1, 2, 3]");
    wide.multiply(v, y);
    EXPECT_EQ(printed(y), "[7, 2]");
    wide.multiply_transposed(Array<int16_t>("[1, 1]"), y);
    EXPECT_EQ(printed(y), "[1, 1, 2]");

    // The 1 x 1 target must take the shape of the product, 2 x 3. Its last column is 1*2 + 2*0 = 2
    // and 3*2 + 4*0 = 6.
    Matrix c(1, 1);
    a.multiply(wide, c);
    EXPECT_EQ(printed(c), "Matrix(2, 3)\r\n[1, 2, 2]\r\n[3, 4, 6]\r\n");

    // Products and sums wrap at 16 bits.
    Matrix big = make(1, 2, {256, 256});
    // 256 * 256 = 65536 wraps to 0, which leaves the second product, 256 * 1 = 256.
    big.multiply(Array<int16_t>("[256, 1]"), y);
    EXPECT_EQ(printed(y), "[256]");
}

// One text for the reader. The name becomes part of the test's name, so it must be unique in the
// table and hold nothing but letters, digits and underscores.
struct ReadCase {
    const char* name;
    const char* text;
    const char* expected;  // the matrix afterwards, starting from 3 x 2 of 5s
    std::vector<Report> reports;
};

// The reader starts from a 3 x 2 matrix of 5s. A header of other dimensions
// leaves every element unset until its row is read, so the cases that keep
// rows keep these dimensions.
class MatrixReader : public testing::TestWithParam<ReadCase> {};

TEST_P(MatrixReader, Reads) {
    const ReadCase& c = GetParam();
    Matrix matrix(3, 2);
    matrix.fill(5);
    std::istringstream in(c.text);
    // Must exist before the read: the log counts the message boxes already recorded when it is
    // made and returns the later ones.
    ReportLog log;
    in >> matrix;
    EXPECT_EQ(printed(matrix), c.expected);
    EXPECT_EQ(log.reports(), c.reports);
}

// The starting matrix as printed, expected wherever the header is refused or not recognised and
// the target stays untouched.
const char* const fives = "Matrix(3, 2)\r\n[5, 5]\r\n[5, 5]\r\n[5, 5]\r\n";
const Report dimensions{"error", "matrix dimensions not found, expectet Matrix(m, n)"};
// The number is how many rows came before the missing one. Each missing row gets its own report,
// so a text with one row out of three yields the reports for 1 and for 2.
Report end_of_data(int row) {
    return {"error", "Matrix >>: EOD found after row " + std::to_string(row) + ", expected 3"};
}
const Report one_of_two{"error", "Matrix >>: Invalid row length: 1, expected 2"};

// A first line that does not start with the word in some letter case is passed over without a
// report; the word followed by unusable dimensions is reported. Empty lines and comments between
// rows are skipped, but a line of spaces counts as a row of one element, hence two reports in
// RowsWithoutBrackets. A row of the wrong length keeps the old values, and reading goes on with
// the next row. In RowCutShort the comma already announces a second element, so the length is
// right and the missing number reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, MatrixReader,
    testing::Values(
        ReadCase{"RoundTrip",
                 "Matrix(2, 3)\r\n[1, 2, 3]\r\n[4, 5, 6]\r\n",
                 "Matrix(2, 3)\r\n[1, 2, 3]\r\n[4, 5, 6]\r\n",
                 {}},
        ReadCase{"LowerCaseHeaderAndSkippedLines",
                 "matrix(3, 2)\n\n// first row\n[1,2]\n  // more\n[3,4]\n[5,6]",
                 "Matrix(3, 2)\r\n[1, 2]\r\n[3, 4]\r\n[5, 6]\r\n",
                 {}},
        ReadCase{"UpperCaseHeader", "MATRIX(1,1)\n[8]\n", "Matrix(1, 1)\r\n[8]\r\n", {}},
        ReadCase{"NotAHeader", "Matrox(1, 1)\n[8]\n", fives, {}},
        ReadCase{"HeaderAfterAnEmptyLine", "\nMatrix(1, 1)\n[8]\n", fives, {}},
        ReadCase{"EmptyStream", "", fives, {}},
        ReadCase{"OneNumber", "Matrix(3)\n[1]\n", fives, {dimensions}},
        ReadCase{"ThreeNumbers", "Matrix(1, 2, 3)\n", fives, {dimensions}},
        ReadCase{"WordOnly", "matrix", fives, {dimensions}},
        ReadCase{"WordAndBracket", "Matrix(", fives, {dimensions}},
        ReadCase{"ZeroRows", "Matrix(0, 2)\n", fives, {dimensions}},
        ReadCase{"NegativeColumns", "Matrix(2, -2)\n", fives, {dimensions}},
        ReadCase{"TooManyColumns", "Matrix(1, 32768)\n", fives, {dimensions}},
        ReadCase{"TooManyRows", "Matrix(6554, 1)\n", fives, {dimensions}},
        ReadCase{"HugeNumbers", "Matrix(1e300, 1e400)\n", fives, {dimensions}},
        ReadCase{"NotNumbers", "Matrix(a, b)\n", fives, {dimensions}},
        ReadCase{
            "FractionsTruncate", "Matrix(1.9, 2.7)\n[1, 2]\n", "Matrix(1, 2)\r\n[1, 2]\r\n", {}},
        ReadCase{"MissingRowAtTheEnd",
                 "Matrix(3, 2)\n[1, 2]\n[3, 4]\n",
                 "Matrix(3, 2)\r\n[1, 2]\r\n[3, 4]\r\n[5, 5]\r\n",
                 {end_of_data(2)}},
        ReadCase{"MissingRowsAfterComments",
                 "Matrix(3, 2)\n[1, 2]\n// no more\n\n",
                 "Matrix(3, 2)\r\n[1, 2]\r\n[5, 5]\r\n[5, 5]\r\n",
                 {end_of_data(1), end_of_data(2)}},
        ReadCase{"ShortRowKeepsItsValues",
                 "Matrix(3, 2)\n[1]\n[3, 4]\n[6, 7]\n",
                 "Matrix(3, 2)\r\n[5, 5]\r\n[3, 4]\r\n[6, 7]\r\n",
                 {one_of_two}},
        ReadCase{"RowsWithoutBrackets",
                 "Matrix(3, 2)\n1 2\n  \n[3, 4]\n",
                 "Matrix(3, 2)\r\n[5, 5]\r\n[5, 5]\r\n[3, 4]\r\n",
                 {one_of_two, one_of_two}},
        ReadCase{"RowCutShort",
                 "Matrix(3, 2)\n[1, 2]\n[3, 4]\n[3,",
                 "Matrix(3, 2)\r\n[1, 2]\r\n[3, 4]\r\n[3, 0]\r\n",
                 {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(MatrixReaderRows, ARowOfThreeWhereFourAreExpected) {
    Matrix matrix(2, 4);
    matrix.fill(1);
    std::istringstream in("Matrix(2, 4)\n[1, 2, 3]\n[5, 6, 7, 8]\n");
    ReportLog log;
    in >> matrix;
    // The short row is dropped as a whole: its three numbers are not stored, and the next line
    // still goes to row 1.
    EXPECT_EQ(printed(matrix[0]), "[1, 1, 1, 1]");
    EXPECT_EQ(printed(matrix[1]), "[5, 6, 7, 8]");
    EXPECT_EQ(log.reports(),
              (std::vector<Report>{{"error", "Matrix >>: Invalid row length: 3, expected 4"}}));
}

TEST(MatrixReaderRows, TextThatEndsAbruptly) {
    // Every prefix of a matrix text, each in a buffer of its own size.
    const std::string full = "Matrix(2, 3)\r\n[1, 2, 3]\r\n[4, 5, 6]\r\n";
    // The upper bound is inclusive, so the complete text is tried too. Reports differ from prefix
    // to prefix and are not compared; what counts is that every read returns and the row count
    // stays within 2.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        std::istringstream in(full.substr(0, n));
        Matrix matrix(2, 3);
        matrix.fill(0);
        in >> matrix;
        EXPECT_LE(matrix.m, 2);
    }
    std::istringstream in(full);
    // Starts as the default 1 x 1, so the shape has to come from the header.
    Matrix whole;
    in >> whole;
    EXPECT_EQ(printed(whole), full);
}

}  // namespace

namespace {

// Heap blocks of `bytes` that were in use and full of junk, freed so that
// the next allocation of that size may well get one.
void leave_junk_on_the_heap(std::size_t bytes) {
    // All eight blocks are held at once before any is freed, which makes them distinct. Two junk
    // bytes read as an int16_t give 0x5A5A = 23130, which no check for zero would accept.
    std::vector<char*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(new char[bytes]);
        std::memset(blocks.back(), 0x5A, bytes);
    }
    for (char* b : blocks) delete[] b;
}

TEST(MatrixReaderRows, RowsLongerThanALineAreReportedAndLeaveZeros) {
    // A row is read as one line of at most 4906 characters: 1000 five-digit
    // numbers print as about 8000, of which the first 614 numbers fit. The
    // row is reported, and what the reader made in its place holds zeros,
    // never what the heap had.
    Matrix wide(2, 1000);
    // Each element prints as "-30000, ", 8 characters, after one opening bracket. 1 + 613 * 8 =
    // 4905, so the 4906th character is the minus sign that begins number 614.
    wide.fill(-30000);
    std::ostringstream out;
    out << wide;
    // The size is that of a row of 1000 elements, and the call comes right before the read that
    // allocates such rows.
    leave_junk_on_the_heap(1000 * sizeof(int16_t));
    std::istringstream in(out.str());
    Matrix back;
    ReportLog log;
    in >> back;
    ASSERT_EQ(back.m, 2);
    ASSERT_EQ(back.n, 1000);
    for (int16_t i = 0; i < 2; ++i)
        for (int16_t j = 0; j < 1000; ++j) ASSERT_EQ(back[i][j], 0) << i << ", " << j;
    ASSERT_FALSE(log.reports().empty());
    EXPECT_EQ(log.reports()[0],
              (Report{"error", "Matrix >>: Invalid row length: 614, expected 1000"}));

    // Rows that fit read back whole.
    Matrix fits(2, 500);
    // 500 elements print as 1 + 500 * 8 - 2 + 1 = 4000 characters, within the 4906 of one line.
    fits.fill(-30000);
    std::ostringstream fits_out;
    fits_out << fits;
    std::istringstream fits_in(fits_out.str());
    Matrix fits_back;
    fits_in >> fits_back;
    EXPECT_EQ(printed(fits_back), fits_out.str());
}

TEST(Matrix, NewElementsAreZero) {
    // 7 elements is the row length of the matrix made next, so its rows may land in these blocks.
    leave_junk_on_the_heap(7 * sizeof(int16_t));
    Matrix fresh(3, 7);
    for (int16_t i = 0; i < 3; ++i)
        for (int16_t j = 0; j < 7; ++j) EXPECT_EQ(fresh[i][j], 0);
}

}  // namespace
