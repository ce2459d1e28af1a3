// Formula programs: every op code against an independent complex arithmetic,
// the operand orders and one-value forms, the constants op code 2 reads, and
// the bound that stops a program.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "engine/mandel2.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/case_name.h"

namespace {

using cplx = std::complex<double>;

// Every part of these two is non-zero and small, because a part of exactly 0 or a far-out one
// would make the bound replace the value as soon as it is pushed.
const cplx z0(0.5, 0.25);
const cplx c0(-0.3, 0.7);

// Drives run_program directly, without the iteration around it. The stack is a member so that a
// test can inspect it after run(), and it carries over from one run to the next within a test.
class ProgramTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The display is started before context() is taken for the saver.
        start(w16::DisplayKind::vga256);
        m = std::make_unique<Mandel>(context());
        m->z = Complex{z0.real(), z0.imag()};
        m->c = Complex{c0.real(), c0.imag()};
        // With p = 2, op code 9 must give a square and op code 11 a square root. The bailout of 7
        // is the value both parts take when a result is too large, so it shows up as 7 + 7i in the
        // stop cases.
        m->p = Complex{2, 0};
        m->bailout = 7;
    }
    // Runs the program; returns the stack depth.
    int run(const std::vector<int16_t>& ops) {
        // Wipes the previous test program. Since 0 is itself the op code that pushes z, only
        // program_length marks where a program ends.
        m->program.fill(0);
        for (size_t i = 0; i < ops.size(); ++i) m->program[static_cast<int16_t>(i)] = ops[i];
        m->program_length = static_cast<int16_t>(ops.size());
        m->run_program(stack);
        return stack.depth();
    }
    // Converts to std::complex so that the expected values come from the standard library rather
    // than the engine's own arithmetic. It shows the state left by the last run().
    cplx top() const { return cplx(stack.top_value().re, stack.top_value().im); }

    std::unique_ptr<Mandel> m;
    ValueStack stack;
};

struct OpCase {
    const char* what;
    std::vector<int16_t> program;
    // Values left on the stack at the end, which shows whether the op code consumed its operands.
    int depth;
    cplx (*expected)(cplx z, cplx c);
};

class OpCodeTest : public ProgramTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(OpCodeTest, ComputesItsFormula) {
    const OpCase& op = GetParam();
    EXPECT_EQ(run(op.program), op.depth) << op.what;
    const cplx want = op.expected(z0, c0);
    EXPECT_NEAR(top().real(), want.real(), 1e-12) << op.what;
    EXPECT_NEAR(top().imag(), want.imag(), 1e-12) << op.what;
}

// The program 0, 1, op pushes z (second, S) and then c (top, T).
INSTANTIATE_TEST_SUITE_P(
    OperandOrders, OpCodeTest,
    ::testing::Values(OpCase{"S + T", {0, 1, 3}, 1, [](cplx z, cplx c) { return z + c; }},
                      OpCase{"T x S", {0, 1, 4}, 1, [](cplx z, cplx c) { return c * z; }},
                      OpCase{"S / T", {0, 1, 5}, 1, [](cplx z, cplx c) { return z / c; }},
                      OpCase{"T - S", {0, 1, 6}, 1, [](cplx z, cplx c) { return c - z; }},
                      OpCase{
                          "T ^ S", {0, 1, 10}, 1, [](cplx z, cplx c) { return std::pow(c, z); }}),
    test_support::NamedByWhat());

// With a single value on the stack, sum, product and power use it as both operands: 0, 3 gives 1 +
// 0.5i from 0.5 + 0.25i. Quotient and difference don't, as T / T would be 1 and T - T would be 0;
// they become reciprocal and negation.
INSTANTIATE_TEST_SUITE_P(
    OneValueForms, OpCodeTest,
    ::testing::Values(OpCase{"T + T", {0, 3}, 1, [](cplx z, cplx) { return z + z; }},
                      OpCase{"T x T", {0, 4}, 1, [](cplx z, cplx) { return z * z; }},
                      OpCase{"1 / T", {0, 5}, 1, [](cplx z, cplx) { return 1.0 / z; }},
                      OpCase{"-T", {0, 6}, 1, [](cplx z, cplx) { return -z; }},
                      OpCase{"T ^ T", {0, 10}, 1, [](cplx z, cplx) { return std::pow(z, z); }}),
    test_support::NamedByWhat());

// Op codes 16 and 17 are absent because they leave a part of 0, which stops the program; the stop
// cases cover them. The classic program pushes c first so that 7 squares z on top: 0.1875 + 0.25i,
// and adding c gives -0.1125 + 0.95i.
INSTANTIATE_TEST_SUITE_P(
    OneOperandCodes, OpCodeTest,
    ::testing::Values(
        OpCase{"push c, push z", {1, 0}, 2, [](cplx z, cplx) { return z; }},
        OpCase{"square", {0, 7}, 1, [](cplx z, cplx) { return z * z; }},
        OpCase{"power 1.5", {0, 8}, 1, [](cplx z, cplx) { return std::pow(z, 1.5); }},
        OpCase{"power p", {0, 9}, 1, [](cplx z, cplx) { return std::pow(z, cplx(2)); }},
        OpCase{"power 1/p", {0, 11}, 1, [](cplx z, cplx) { return std::sqrt(z); }},
        OpCase{"root", {0, 12}, 1, [](cplx z, cplx) { return std::sqrt(z); }},
        OpCase{"conj", {0, 13}, 1, [](cplx z, cplx) { return std::conj(z); }},
        OpCase{"cosh", {0, 14}, 1, [](cplx z, cplx) { return std::cosh(z); }},
        OpCase{"swap parts", {0, 15}, 1, [](cplx z, cplx) { return cplx(z.imag(), z.real()); }},
        OpCase{"sinh", {0, 18}, 1, [](cplx z, cplx) { return std::sinh(z); }},
        OpCase{"tanh", {0, 19}, 1, [](cplx z, cplx) { return std::tanh(z); }},
        OpCase{"tan", {0, 20}, 1, [](cplx z, cplx) { return std::tan(z); }},
        OpCase{"exp", {0, 21}, 1, [](cplx z, cplx) { return std::exp(z); }},
        OpCase{"log", {0, 22}, 1, [](cplx z, cplx) { return std::log(z); }},
        OpCase{"cos", {0, 23}, 1, [](cplx z, cplx) { return std::cos(z); }},
        OpCase{"sin", {0, 24}, 1, [](cplx z, cplx) { return std::sin(z); }},
        OpCase{"reciprocal", {0, 25}, 1, [](cplx z, cplx) { return 1.0 / z; }},
        OpCase{"beyond 25 nothing", {0, 26}, 1, [](cplx z, cplx) { return z; }},
        OpCase{"classic z*z + c", {1, 0, 7, 3}, 1, [](cplx z, cplx c) { return z * z + c; }},
        OpCase{"sin z x c", {1, 0, 24, 4}, 1, [](cplx z, cplx c) { return std::sin(z) * c; }}),
    test_support::NamedByWhat());

// A part of exactly 0 (or a value far out) on top stops the program at once.
struct StopCase {
    const char* what;
    std::vector<int16_t> program;
    int depth;
    Complex top;
};

class ProgramStopTest : public ProgramTest, public ::testing::WithParamInterface<StopCase> {};

// Exact comparison works here because a stopped program leaves a fixed value on top, either zero
// or the bailout in both parts.
TEST_P(ProgramStopTest, BoundStopsTheProgram) {
    const StopCase& s = GetParam();
    m->z = Complex{50, 30};  // 50 + 30i squared has parts above 100
    m->c = Complex{0.5, 0.25};
    EXPECT_EQ(run(s.program), s.depth) << s.what;
    EXPECT_EQ(stack.top_value(), s.top) << s.what;
}

// Each program ends in a push that must not run, so the depth proves the stop. In 0, 7, 1 the
// square is 1600 + 3000i, replaced by 7 + 7i at depth 1; going on would give 2. The last case
// shows that values under the top stay where they are.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ProgramStopTest,
    ::testing::Values(StopCase{"real part only", {1, 16, 0}, 1, complex_zero},
                      StopCase{"imaginary part only", {1, 17, 0}, 1, complex_zero},
                      StopCase{"difference zero", {1, 1, 6, 0}, 1, complex_zero},
                      StopCase{"too large", {0, 7, 1}, 1, Complex{7, 7}},
                      StopCase{"left over below the stop", {1, 0, 7, 1}, 2, Complex{7, 7}}),
    test_support::NamedByWhat());

// Only the real part of z is 0, yet the whole value becomes zero. The second push ends the
// program, so the depth is 2 and not 4.
TEST_F(ProgramTest, PushingAZeroPartStopsAtOnce) {
    m->z = Complex{0.0, 0.5};
    EXPECT_EQ(run({1, 0, 1, 1}), 2);
    EXPECT_EQ(stack.top_value(), complex_zero);
}

TEST_F(ProgramTest, OpCodeTwoReadsTheConstantsOfItsPosition) {
    // The pair depends on the op code's index in the program, not on how many 2s came before:
    // index 2 reads constants 4 and 5. Indices wrap at 50.
    auto constant_pair = [&](int position) {
        return Complex{double(m->constants[static_cast<int16_t>((2 * position) % 50)]),
                       double(m->constants[static_cast<int16_t>((2 * position + 1) % 50)])};
    };
    run({2});
    EXPECT_EQ(stack.top_value(), constant_pair(0));
    run({1, 1, 2});
    EXPECT_EQ(stack.top_value(), constant_pair(2));
    std::vector<int16_t> long_program(11, 1);
    // Eleven pushes of c put the op code 2 at index 11.
    long_program.push_back(2);
    run(long_program);
    EXPECT_EQ(stack.depth(), 12);
    EXPECT_EQ(stack.top_value(), constant_pair(11));  // constants 22 and 23
}

// run() doesn't clear the stack itself, so run_program has to. Otherwise the second depth would be
// 4, and the one-value forms would find a second operand.
TEST_F(ProgramTest, EveryRunEmptiesTheStackFirst) {
    run({1, 0, 1});
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(run({0}), 1);
}

TEST_F(ProgramTest, LeftoverValuesAreCombinedByAppendedOpCodes) {
    // The generator seeded with 1 gives 298227348, 715119168, 33021107,
    // 874393600 (the published sequence); trunc(4u) + 3 of them is
    // 1 + 3 = 4, 2 + 3 = 5, 0 + 3 = 3, 3 + 3 = 6.
    struct Case {
        int16_t length;  // before
        int16_t depth;   // values the trial run left
        std::vector<int16_t> appended;
    };
    // The number appended is depth - 1, cut to the room left below a length of 12: length 5 and
    // depth 4 give 3, while length 11 and depth 3 give 1 instead of 2.
    const Case cases[] = {
        {5, 4, {4, 5, 3}},                // three values too many: three op codes
        {3, 2, {4}},       {11, 3, {4}},  // room for one more only: two values stay
        {12, 5, {}},                      // full
        {6, 1, {}},                       // one value: nothing to combine
        {6, 0, {}},
    };
    for (const Case& c : cases) {
        // 9 lies outside the 3 to 6 that can be appended, so a slot left unwritten can't pass for
        // an appended op code.
        m->program.fill(9);
        m->program_length = c.length;
        // Reseeded for every case, so that each one draws the sequence from its start.
        m->rand.reseed(1);
        m->combine_leftovers(c.depth);
        ASSERT_EQ(m->program_length, c.length + static_cast<int16_t>(c.appended.size()))
            << c.length << " " << c.depth;
        for (size_t i = 0; i < c.appended.size(); ++i)
            EXPECT_EQ(m->program[static_cast<int16_t>(c.length + static_cast<int16_t>(i))],
                      c.appended[i])
                << c.length << " " << c.depth << " " << i;
        // One draw per op code, none else: the next is the one after them.
        const int32_t next[] = {298227348, 715119168, 33021107, 874393600};
        // After three appended op codes the next draw must be the fourth number; after none, the
        // first.
        EXPECT_EQ(m->rand.next(), next[c.appended.size()]) << c.length << " " << c.depth;
    }
}

}  // namespace
