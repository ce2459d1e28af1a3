/*
 * Builds, resizes and multiplies tables of 16-bit integers held as one array per row, and converts
 * them to and from text. New rows take their length from defaults shared by the arrays, so
 * constructors and resize set those defaults before making a row. The loops run by m and n, not by
 * the arrays' own counts. The reader parses a header, resizes the matrix to it and then replaces
 * the rows one by one.
 */
#include "foundation/matrix.h"

#include <cstring>

#include "foundation/list.h"
#include "foundation/string.h"
#include "foundation/trace.h"

namespace {

// Keeps the low 16 bits, so 32767 + 1 becomes -32768. One product of two 16-bit values plus a
// 16-bit sum still fits in 32 bits, so callers wrap after each step.
int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// The stream holds no more data; looking ahead sets its end-of-file flag.
bool at_end(std::istream& in) {
    return !in.good() || in.peek() == std::istream::traits_type::eof();
}

bool starts_with_word_matrix(const char* line) {
    static const char word[] = "matrix";
    for (int k = 0; k < 6; ++k) {
        char c = line[k];  // stops at the terminating zero: it matches no letter
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

void report_dimensions() {
    report("error", "matrix dimensions not found, expectet Matrix(m, n)");
}

}  // namespace

Matrix::Matrix() : ArrayDefaults(0, 1), rows(1, 0), m(1), n(1) {}

// m is read back from the rows really made; this works because `rows` is declared before m and so
// is initialized first.
Matrix::Matrix(uint16_t m, uint16_t n) : ArrayDefaults(0, n), rows(m, 0), m(rows.count()), n(n) {}

Matrix::Matrix(const Matrix& source)
    : ArrayDefaults(0, source.n),
      Printable(source),
      rows(source.rows),
      m(source.m),
      n(source.n),
      row_base(source.row_base),
      col_base(source.col_base) {}

Matrix& Matrix::operator=(const Matrix& source) {
    if (this != &source) {
        rows = source.rows;
        m = source.m;
        n = source.n;
        row_base = source.row_base;
        col_base = source.col_base;
    }
    return *this;
}

void Matrix::resize(uint16_t new_m, uint16_t new_n, int16_t keep, int16_t exact) {
    // Rows that the resize adds must have new_n columns too, whatever
    // matrix set the array defaults last.
    ArrayDefaults(col_base, new_n);
    if (new_m != m || exact) rows.resize(new_m, keep, exact);
    // Takes the smaller of the asked and the present row counts: with 10 asked and only 6 present,
    // m becomes 6 and the loops stay inside the array.
    uint16_t have = std::min<uint16_t>(new_m, rows.count());
    // Row 0 stands for all rows here, so they must share one length.
    if (have > 0 && (new_n != rows.data()[0].count() || exact)) {
        for (uint16_t i = 0; i < have; ++i) rows.data()[i].resize(new_n, keep, exact);
    }
    m = have;
    n = new_n;
}

void Matrix::fill(int16_t value) {
    for (uint16_t i = 0; i < m; ++i) rows.data()[i].fill(value);
}

// Runs over this matrix's m and n, so `other` needs at least as many rows and columns.
Matrix& Matrix::operator+=(const Matrix& other) {
    for (uint16_t i = 0; i < m; ++i) {
        int16_t* a = rows.data()[i].data();
        const int16_t* b = other.rows.data()[i].data();
        for (uint16_t j = 0; j < n; ++j) a[j] = wrap16(a[j] + b[j]);
    }
    return *this;
}

// x needs at least n entries and must not be y, which is cleared before x is read.
void Matrix::multiply(const Row& x, Row& y) const {
    y.resize(m, 0, 1);
    // Without the full length the loop below would write past the end of y.
    if (y.count() != m) return;
    y.fill(0);
    for (uint16_t i = 0; i < m; ++i) {
        const int16_t* a = rows.data()[i].data();
        for (uint16_t j = 0; j < n; ++j) y.data()[i] = wrap16(y.data()[i] + a[j] * x.data()[j]);
    }
}

void Matrix::multiply_transposed(const Row& x, Row& y) const {
    y.resize(n, 0, 1);
    if (y.count() != n) return;
    y.fill(0);
    for (uint16_t i = 0; i < n; ++i) {
        for (uint16_t j = 0; j < m; ++j) {
            // Walks down column i, so x is indexed by row and needs m entries.
            y.data()[i] = wrap16(y.data()[i] + rows.data()[j].data()[i] * x.data()[j]);
        }
    }
}

// c must be neither this matrix nor b, since it is resized without keeping its contents before
// they are read.
void Matrix::multiply(const Matrix& b, Matrix& c) const {
    c.resize(m, b.n, 0, 1);
    for (uint16_t i = 0; i < c.m; ++i) {
        for (uint16_t j = 0; j < c.n; ++j) {
            int16_t sum = 0;
            for (uint16_t k = 0; k < n; ++k) {
                sum = wrap16(sum + rows.data()[i].data()[k] * b.rows.data()[k].data()[j]);
            }
            c.rows.data()[i].data()[j] = sum;
        }
    }
}

void Matrix::print(std::ostream& out) const {
    out << "Matrix(" << m << ", " << n << ")\r\n";
    for (int32_t i = row_base; i < m; ++i) out << rows[static_cast<int16_t>(i)] << "\r\n";
}

std::istream& operator>>(std::istream& in, Matrix& matrix) {
    if (in.eof()) return in;
    char line[2049];
    if (!read_text_line(in, line, sizeof line)) return in;
    if (!starts_with_word_matrix(line)) return in;

    // The dimensions follow "Matrix(".
    String dimensions(std::strlen(line) > 7 ? line + 7 : "");
    // Splitting "3, 4)" at these separators gives exactly "3" and "4".
    List<String> tokens;
    if (dimensions.split(tokens, ", )") != 2) {
        report_dimensions();
        return in;
    }
    double rows_wanted = tokens.at(0)->value();
    double columns_wanted = tokens.at(1)->value();
    // The range is tested on the doubles, before the casts, because converting an out-of-range
    // double to uint16_t is undefined. A fraction passes and is cut: 3.7 gives 3.
    if (!(rows_wanted >= 1 && rows_wanted < Matrix::max_rows + 1.0) ||
        !(columns_wanted >= 1 && columns_wanted < Matrix::max_columns + 1.0)) {
        report_dimensions();
        return in;
    }
    auto m = static_cast<uint16_t>(rows_wanted);
    auto n = static_cast<uint16_t>(columns_wanted);
    matrix.resize(m, n, 0, 1);

    for (int r = 0; r < matrix.m; ++r) {
        String text;
        if (!at_end(in)) text.read_line(in);
        // Only empty and comment lines up to the end count as no row.
        if (text.length() == 0 || text.is_comment()) {
            report("error", "Matrix >>: EOD found after row %d, expected %d", r,
                   static_cast<int>(m));
            // Goes on to the next row, so 5 announced rows with 3 present are reported twice, for
            // r = 3 and r = 4.
            continue;
        }
        Matrix::Row row(text);
        if (row.count() == n) {
            matrix.rows.data()[r] = row;
        } else {
            report("error", "Matrix >>: Invalid row length: %d, expected %d",
                   static_cast<int>(row.count()), static_cast<int>(n));
        }
    }
    return in;
}
