// Matrix: a rectangular table of 16-bit signed integers with m rows and n
// columns, kept as an array of row arrays. Element arithmetic is 16-bit and
// wraps. Its text form is a header line "Matrix(m, n)" followed by one line
// per row in the array text form ([1, 2, 3]), each ended by "\r\n"; the
// stream reader takes the same form back.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/array.h"
#include "foundation/printable.h"

// Sets the arrays' default lower bound and count when constructed. A matrix
// derives from it first, so the rows its own constructor makes come out
// with the matrix's column count.
class ArrayDefaults {
  public:
    ArrayDefaults(int16_t lower, uint16_t count) {
        ArrayCommon::default_base = lower;
        ArrayCommon::default_count = count;
    }
};

class Matrix : public ArrayDefaults, public Printable {
  public:
    using Row = Array<int16_t>;

    // The most rows and columns a matrix can have.
    static constexpr uint16_t max_rows = Array<Row>::max_count;
    static constexpr uint16_t max_columns = Row::max_count;

    Matrix();                        // 1 x 1
    Matrix(uint16_t m, uint16_t n);  // elements 0 until set
    Matrix(const Matrix& source);
    Matrix& operator=(const Matrix& source);
    ~Matrix() override = default;

    Row& operator[](int16_t i) { return rows[i]; }
    const Row& operator[](int16_t i) const { return rows[i]; }

    // Rows first, then every row (Array::resize for keep and exact). New
    // rows are made with n columns.
    void resize(uint16_t m, uint16_t n, int16_t keep = 1, int16_t exact = 0);
    void fill(int16_t value);
    Matrix& operator+=(const Matrix& other);
    // y := this x (y resized to exactly m entries).
    void multiply(const Row& x, Row& y) const;
    // y := transpose(this) x (y resized to exactly n entries).
    void multiply_transposed(const Row& x, Row& y) const;
    // c := this b; the caller ensures that n equals b's m.
    void multiply(const Matrix& b, Matrix& c) const;

    void print(std::ostream& out) const override;

    Array<Row> rows;
    uint16_t m;
    uint16_t n;
    int16_t row_base = 0;
    int16_t col_base = 0;
};

// Reads "Matrix(m, n)" (the word in any case) and then m row lines, skipping
// empty and comment lines. Reports (kind "error") a header without two
// usable dimensions (the matrix then stays as it was), the end of the data
// before the last row, and a row of the wrong length (that row keeps its
// contents). A stream at its end, or a first line that is not a header,
// changes nothing.
std::istream& operator>>(std::istream& in, Matrix& matrix);
