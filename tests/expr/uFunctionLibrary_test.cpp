/*
 * Tests the functions of the expression language mostly through Eval, which parses a text,
 * computes its tree as a TVector and frees the tree even when the computation throws. ExpectValues
 * compares results element by element: exactly for infinities, within a tolerance otherwise. A
 * standard exception counts as a failure there, while the domain test expects EMathError for each
 * listed text. The sweep near the end calls every registered function directly through
 * CallFunction with extreme arguments and accepts only vectors or EMathError.
 */
#include "expr/uFunctionLibrary.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "ExprTestUtil.h"
#include "expr/uEloFunctions.h"
#include "expr/uGoniometricFunctions.h"
#include "expr/uMathFunctions.h"
#include "expr/uNamespace.h"

using namespace lentiva;
using lentiva::test::Eval;

namespace {

constexpr long double Inf = INFINITY;
// The result of functions that have no value, such as an unset x or Avg with no arguments.
const TVector Empty;

struct Case {
  std::u16string_view Text;
  TVector Value;
};

// A size mismatch stops the whole list through ASSERT_EQ, so later cases go unchecked. Infinities
// are compared with EXPECT_EQ because their difference is NaN, which EXPECT_NEAR can never accept.
void ExpectValues(std::initializer_list<Case> Cases, double Tolerance = 1e-12) {
  for (const Case& c : Cases) {
    const std::string text(c.Text.begin(), c.Text.end());
    TVector v;
    try {
      v = Eval(c.Text);
    } catch (const std::exception& e) {
      ADD_FAILURE() << text << " raised " << e.what();
      continue;
    }
    ASSERT_EQ(v.size(), c.Value.size()) << text;
    for (size_t i = 0; i < v.size(); ++i) {
      if (std::isinf(c.Value[i]))
        EXPECT_EQ(v[i], c.Value[i]) << text;
      else
        EXPECT_NEAR(double(v[i]), double(c.Value[i]), Tolerance) << text;
    }
  }
}

} // namespace

TEST(FunctionLibrary, VariableTestsAndArithmetic) {
  // An unset x is an empty vector, which sqrt passes on as empty, but +1 and inc treat it as 0.
  // mod(-7;2) is 1, yet infix -7 mod 2 is -1, so the infix mod binds tighter than the minus.
  // Division by zero in div, mod and inv gives an infinity, not a fault. fact of a negative is 1,
  // and fact of a fraction follows gamma: fact(0.5) = gamma(1.5).
  ExpectValues(
      {
          {u"x", Empty},
          {u"x+1", One(1)},
          {u"sqrt(x)", Empty},
          {u"IfElse(0;5;7)", One(7)},
          {u"IfElse(2;5;7)", One(5)},
          {u"2=2", One(1)},
          {u"Equal(2;3)", One(0)},
          {u"mod(7;-2)", One(-1)},
          {u"mod(-7;2)", One(1)},
          {u"-7 mod 2", One(-1)},
          {u"5 div 0", One(Inf)},
          {u"-5 div 0", One(-Inf)},
          {u"mod(5;0)", One(Inf)},
          {u"inv(0)", One(Inf)},
          {u"inv(4)", One(0.25L)},
          {u"not(0)", One(-1)},
          {u"round(2.5)", One(3)},
          {u"round(-2.5)", One(-3)},
          {u"trunc(-2.7)", One(-2)},
          {u"floor(-2.7)", One(-3)},
          {u"ceil(-2.2)", One(-2)},
          {u"frac(-2.7)", One(-0.7L)},
          {u"floor(1E10)", One(1e10L)}, // exact beyond 32 bits
          {u"abs(-3)", One(3)},
          {u"inc(x)", One(1)},
          {u"dec(5)", One(4)},
          {u"neg(5)", One(-5)},
          {u"sqr(-3)", One(9)},
          {u"power(2;10)", One(1024)},
          {u"log(2;8)", One(3)},
          {u"ln(E)", One(1)},
          {u"exp(0)", One(1)},
          {u"C", One(299792458)},
          {u"fact(5)", One(120)},
          {u"fact(0)", One(1)},
          {u"fact(-3)", One(1)},
          {u"fact(1755)", One(Inf)},
          {u"fact(0.5)", One(0.886226925452758L)},
          {u"gamma(5)", One(24)},
          {u"gamma(0.5)", One(1.772453850905516L)},
      },
      1e-9);
  // 1754 is the largest argument checked to stay finite, next to fact(1755), which is infinite.
  EXPECT_TRUE(std::isfinite(Factorial(1754)));
}

TEST(FunctionLibrary, DomainErrorsAreFloatingPointFaults) {
  // Each text must raise EMathError: logarithms, roots and arc functions outside their domain, an
  // overflowing exp or gamma, poles of power and gamma, and 0 over 0 in every division form,
  // although 5 div 0 above gives an infinity.
  for (std::u16string_view text :
       {u"ln(-1)", u"ln(0)", u"sqrt(-4)", u"log(1;2)", u"ArcSin(2)", u"ArcCos(-1.5)",
        u"exp(100000)", u"power(0;-1)", u"gamma(-2)", u"gamma(0)", u"gamma(1000)",
        u"fact(-1.5)*0+ln(0)", u"0 div 0", u"0/0", u"mod(0;0)", u"Skew(0)", u"VarianceCoef(0;0)",
        // An infinity minus an infinity inside the rating functions.
        u"EloDif(0 1 4-3mod o(3 1mod", u"EloDif(1;1/0;1;1)"})
    EXPECT_THROW(Eval(text), EMathError) << std::string(text.begin(), text.end());
}

TEST(FunctionLibrary, LogicFolds) {
  // shl and shr work on 64-bit patterns: a shift by 64 gives 0 and shr(-1;60) keeps the top four
  // bits, 15. true counts as 1, and with no arguments, and gives Empty.
  ExpectValues({
      {u"shl(1;10)", One(1024)},
      {u"shl(1;64)", One(0)},
      {u"shr(-1;60)", One(15)},
      {u"and(6;3)", One(2)},
      {u"or(6;3)", One(7)},
      {u"xor(6;3)", One(5)},
      {u"nor(0;0)", One(-1)},
      {u"xnor(1;2.5)", One(-4)},
      {u"and(7)", One(7)},
      {u"and(2.5)", One(2.5L)}, // one argument is returned unrounded
      {u"and", Empty},
      {u"or(1;2;4)", One(7)},
      {u"true+true", One(2)},
      {u"false", One(0)},
  });
}

TEST(FunctionLibrary, GoniometricInRadiansAndOtherUnits) {
  ExpectValues(
      {
          {u"Sin(PI/2)", One(1)},
          {u"Cos(0)", One(1)},
          {u"Tan(PI/4)", One(1)},
          {u"ArcSin(1)", One(M_PI / 2)},
          {u"ArcCos(1)", One(0)},
          {u"Sinh(0)", One(0)},
          {u"Cosh(0)", One(1)},
          {u"ArcTanh(0.5)", One(0.5493061443340549L)},
      },
      1e-12);
  // AngleUnit is a global setting, so it is set back to radians afterwards for the tests that
  // follow.
  ExpressionState.AngleUnit = auDegrees;
  ExpectValues({{u"Sin(90)", One(1)}, {u"ArcSin(1)", One(90)}}, 1e-12);
  ExpressionState.AngleUnit = auRadians;
}

TEST(FunctionLibrary, Statistics) {
  // Without arguments Count gives 0 but Sum and Avg give Empty. Variance0 of 1 and 3 is 1, the
  // mean square distance from the mean 2. One value gives Empty for Variance0 and minus infinity
  // for Skew.
  ExpectValues({
      {u"Count", One(0)},
      {u"Count(1;2;3)", One(3)},
      {u"Sum(1;2;3)", One(6)},
      {u"Avg(1;2;3)", One(2)},
      {u"Avg", Empty},
      {u"AvgG(2;8)", One(4)},
      {u"AvgH(1;4;4)", One(2)},
      {u"Min(3;1;2)", One(1)},
      {u"Max(3;1;2)*1", One(3)},
      {u"Variance0(1;3)", One(1)},
      {u"ex(1;3)", One(1)},
      {u"dx(1;3)", One(1)},
      {u"Variance0(5)", Empty},
      {u"VarianceCoef(1;3)", One(std::sqrt(0.5L))},
      {u"Skew(5)", One(-Inf)},
      {u"Sum", Empty},
  });
  // Random alone lies in [0,1) and Random(6) gives whole numbers 0..5; fifty draws sample that
  // range, and Random(0) is exactly 0.
  for (int i = 0; i < 50; ++i) {
    const long double r = First(Eval(u"Random"));
    EXPECT_TRUE(r >= 0 && r < 1);
    const long double d = First(Eval(u"Random(6)"));
    EXPECT_TRUE(d >= 0 && d <= 5 && d == std::floor(d));
  }
  EXPECT_EQ(Eval(u"Random(0)"), One(0));
}

TEST(FunctionLibrary, GravityFallsWithTheSquareOfTheDistance) {
  // With a distance, the standard 9.80665 is scaled by the square of 6378000 over that distance,
  // so twice the distance gives a quarter; a distance of 0 gives Empty instead of an infinity.
  ExpectValues({
      {u"Gravity", One(9.80665L)},
      {u"Gravity(6378000)", One(9.80665L)},
      {u"Gravity(12756000)", One(9.80665L / 4)},
      {u"Gravity(0)", Empty},
  });
}

TEST(FunctionLibrary, Chess) {
  // EloDifference rounds to whole points and EloResult to hundredths: a score of 0.75 is 193
  // points and 200 points give 0.76. Scores of 0 and 1 are bounded at -765 and 765. With a rating
  // first, Elo adds the difference, 1800+193 = 1993, and calls with too few arguments give Empty.
  EXPECT_EQ(EloDifference(0.75L), 193);
  EXPECT_EQ(EloDifference(0.25L), -193);
  EXPECT_EQ(EloResult(200), 0.76L);
  ExpectValues({
      {u"Elo(0.75)", One(193)},
      {u"Elo(0.25)", One(-193)},
      {u"Elo(0)", One(-765)},
      {u"Elo(1)", One(765)},
      {u"Elo(0.5)", One(0)},
      {u"ArcElo(193)", One(0.75L)},
      {u"ArcElo", One(0.5L)},
      {u"ArcElo(200)", One(0.76L)},
      {u"Elo(1800;0.75)", One(1993)},
      {u"EloPerfo(2000;1800;1;2200;0.5)", One(2193)},
      {u"EloDif(10;2000;1800;1)", One(2.4L)},
      {u"EloDif(10;2000;1500;1)", One(1.5L)},
      {u"EloPerfo(2000;0;1)", Empty},
      {u"EloC(1;2)", Empty},
  });
}

// Every registered entry, called directly with values that are no number,
// infinities, the extremes of the extended range and values at the edges of
// the integer widths, in every position and every accepted argument count:
// each call gives a vector or a floating-point fault, never a crash (the core
// tests also run under the address and undefined-behaviour sanitizers).
TEST(FunctionLibrary, EveryEntryIsSafeForNoNumbersInfinitiesAndHugeValues) {
  RegisterAllFunctions();
  const std::vector<const TFunction*> all = RegisteredFunctions();
  // The fixed count fails the test whenever an entry is added or removed, so each new function
  // also enters this sweep.
  ASSERT_EQ(all.size(), 73u);
  const long double nasty[] = {std::numeric_limits<long double>::quiet_NaN(),
                               Inf,
                               -Inf,
                               LDBL_MAX,
                               -LDBL_MAX,
                               LDBL_TRUE_MIN,
                               -0.0L,
                               9223372036854775807.5L,
                               -9223372036854775808.0L,
                               2147483647.5L,
                               1e300L,
                               -1e300L};
  const long double plain[] = {0, 1, 0.75L, 2000};
  for (const TFunction* f : all) {
    const std::string name(f->Name.begin(), f->Name.end());
    std::vector<size_t> counts;
    // A negative ArgCount means any number of arguments, tried here with zero to five.
    if (f->ArgCount >= 0)
      counts.push_back(size_t(f->ArgCount));
    else
      counts = {0, 1, 2, 3, 4, 5};
    for (size_t n : counts) {
      std::vector<std::vector<TVector>> calls;
      // For each extreme value the list first holds a call with every argument set to it. Then,
      // for each position and plain value, it holds three more: the extreme value alone in that
      // position, an empty vector there, and {v, p, v}.
      for (long double v : nasty) {
        calls.emplace_back(n, One(v));
        for (size_t at = 0; at < n; ++at)
          for (long double p : plain) {
            std::vector<TVector> args(n, One(p));
            args[at] = One(v);
            calls.push_back(args);
            args[at] = TVector{};
            calls.push_back(args);
            args[at] = TVector{v, p, v};
            calls.push_back(args);
          }
      }
      for (const auto& args : calls) {
        try {
          const TVector r = CallFunction(f->Name, args);
          // No result may grow beyond three elements, the length of the longest argument vector
          // built here. EMathError is allowed; any other standard exception fails the test.
          EXPECT_LE(r.size(), 3u) << name;
        } catch (const EMathError&) {
        } catch (const std::exception& e) {
          ADD_FAILURE() << name << " with " << n << " arguments raised " << e.what();
        }
      }
    }
  }
}

TEST(FunctionLibrary, RatingsOfValuesThatAreNoNumbersOrHuge) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // NaN passes through both conversions. EloResult reaches exactly 1 or 0 for huge or infinite
  // differences, and 766, one past the 765 bound of Elo, already rounds to 1.
  EXPECT_TRUE(std::isnan(EloDifference(nan)));
  EXPECT_TRUE(std::isnan(EloResult(nan)));
  EXPECT_EQ(EloResult(3e9L), 1);
  EXPECT_EQ(EloResult(-Inf), 0);
  EXPECT_EQ(EloResult(766), 1);
}
