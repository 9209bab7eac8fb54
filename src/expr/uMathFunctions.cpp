/*
 * Registers the arithmetic, comparison and constant entries of the expression language and
 * supplies Gamma and Factorial. Most entries take the first element of each argument vector and
 * return a one-element vector, while the V-prefixed helpers work on whole vectors. Gamma uses
 * ALGLIB when the build includes it and the shared library loads, and std::tgamma otherwise. On
 * the ALGLIB path, poles, overflows and library failures become EMathError.
 */
#include "expr/uMathFunctions.h"

#include <cmath>
#include <limits>

#include "expr/uNamespace.h"

#ifdef LENTIVA_HAVE_ALGLIB
#include <specialfunctions.h>

#include "platform/uSharedLibrary.h"
#endif

namespace lentiva {

namespace {

const char16_t* const Arithmetic = u"Arithmetic";
const char16_t* const Tests = u"Conditional Tests";
constexpr long double Infinity = std::numeric_limits<long double>::infinity();

// The value of x: empty, since nothing in the program assigns it.
void FnX(TVector& R) {
  R.clear();
}
void FnIfElse(const TVector& A, const TVector& B, const TVector& C, TVector& R) {
  // Only the first element of the condition counts; a nonzero value selects B whole, so the result
  // can be a vector.
  R = First(A) != 0 ? B : C;
}
void FnEqual(const TVector& A, const TVector& B, TVector& R) {
  // Comparisons give 1 or 0 from the first elements only, and a NaN makes every one of the five
  // give 0.
  R = One(First(A) == First(B));
}
void FnGreater(const TVector& A, const TVector& B, TVector& R) {
  R = One(First(A) > First(B));
}
void FnLess(const TVector& A, const TVector& B, TVector& R) {
  R = One(First(A) < First(B));
}
void FnGreaterOrEqual(const TVector& A, const TVector& B, TVector& R) {
  R = One(First(A) >= First(B));
}
void FnLessOrEqual(const TVector& A, const TVector& B, TVector& R) {
  R = One(First(A) <= First(B));
}
void FnE(TVector& R) {
  R = One(2.7182818284590452354L);
}
void FnC(TVector& R) {
  R = One(299792458.0L);
}
void FnNeg(const TVector& A, TVector& R) {
  R = VNeg(A);
}
void FnInv(const TVector& A, TVector& R) {
  R = VDiv(One(1), A);
}
void FnPlus(const TVector& A, const TVector& B, TVector& R) {
  R = VPlus(A, B);
}
void FnMinus(const TVector& A, const TVector& B, TVector& R) {
  R = VMinus(A, B);
}
void FnMul(const TVector& A, const TVector& B, TVector& R) {
  R = VMul(A, B);
}
void FnDiv(const TVector& A, const TVector& B, TVector& R) {
  R = VDiv(A, B);
}
void FnMod(const TVector& A, const TVector& B, TVector& R) {
  // The divisor is the sum of all of B's elements. The floored quotient gives the result the
  // divisor's sign: mod(-7;3) is -7 - 3*floor(-7/3) = -7 + 9 = 2.
  const long double s = Sum(B);
  R = A;
  // When the divisor is zero, each element goes through SafeDivide by 0.
  for (long double& e : R) e = s == 0 ? SafeDivide(e, 0) : e - s * std::floor(e / s);
}
void FnPower(const TVector& A, const TVector& B, TVector& R) {
  R = VPower(A, B);
}
void FnLog(const TVector& A, const TVector& B, TVector& R) {
  // The logarithm of B to base A, as a quotient of natural logarithms: log(2;8) is ln 8 / ln 2 =
  // 3.
  R = One(std::log(First(B)) / std::log(First(A)));
}
void FnLn(const TVector& A, TVector& R) {
  R = One(std::log(First(A)));
}
void FnSqr(const TVector& A, TVector& R) {
  R = VSqr(A);
}
void FnSqrt(const TVector& A, TVector& R) {
  R = VSqrt(A);
}
// Cut, floored, rounded and ceiled values stay exact beyond the integer
// widths instead of wrapping; within them they equal the integer results.
void FnTrunc(const TVector& A, TVector& R) {
  R = One(std::trunc(First(A)));
}
void FnFloor(const TVector& A, TVector& R) {
  R = One(std::floor(First(A)));
}
void FnRound(const TVector& A, TVector& R) {
  const long double v = First(A);
  // Within about plus or minus 9.2e18, near the int64 limit, rounding uses the 64-bit helper.
  // Beyond that, std::round, which also rounds halves away from zero, avoids overflow, and a NaN
  // or infinity takes this path and stays as it is.
  R = One(std::fabs(v) < 9.2e18L ? (long double)RoundHalfAway64(v) : std::round(v));
}
void FnCeil(const TVector& A, TVector& R) {
  R = One(std::ceil(First(A)));
}
void FnFrac(const TVector& A, TVector& R) {
  const long double v = First(A);
  // The sign is kept: frac(-2.75) is -0.75.
  R = One(v - std::trunc(v));
}
void FnAbs(const TVector& A, TVector& R) {
  R = One(std::fabs(First(A)));
}
void FnNot(const TVector& A, TVector& R) {
  // The bitwise complement of the rounded value: not(5) is -6.
  R = One((long double)~RoundHalfAway64(First(A)));
}
void FnInc(const TVector& A, TVector& R) {
  R = VPlus(A, One(1));
}
void FnDec(const TVector& A, TVector& R) {
  R = VPlus(A, One(-1));
}
void FnExp(const TVector& A, TVector& R) {
  R = One(std::exp(First(A)));
}
void FnFact(const TVector& A, TVector& R) {
  R = One(Factorial(First(A)));
}
void FnGamma(const TVector& A, TVector& R) {
  R = One(Gamma(First(A)));
}

} // namespace

#ifdef LENTIVA_HAVE_ALGLIB
namespace {

// ALGLIB, loaded with the first gamma value: the library and the OpenMP
// runtime it brings cost more than a megabyte in every run otherwise.
struct TAlglib {
  // Stays null when the library cannot be used, and Gamma then falls back to std::tgamma.
  decltype(&alglib::gammafunction) GammaFunction = nullptr;
  // ALGLIB's default parameters, read through the resolved symbol and passed to every call.
  const alglib::xparams* Default = nullptr;
};

const TAlglib& Alglib() {
  // The function-local static is initialised once, on the first call, and C++ makes that
  // initialisation thread-safe. Every later Gamma call reuses the result, including a failed load.
  static const TAlglib api = [] {
    TAlglib a;
    // The candidate file names for the library, versioned names first.
    TSharedLibrary library({"libalglib.so.3.19", "libalglib.so.3", "libalglib.so"},
                           "the numerical library ALGLIB");
    // Its C++ interface: alglib::gammafunction(double, alglib::xparams) and
    // the reference alglib::xdefault.
    library.Resolve("_ZN6alglib13gammafunctionEdNS_7xparamsE", a.GammaFunction);
    const alglib::xparams* const* defaults = nullptr;
    // xdefault is a variable, so the resolved symbol is its address and is read through one more
    // indirection below.
    library.Resolve("_ZN6alglib8xdefaultE", defaults);
    // If the library is not usable, an empty record is returned, so GammaFunction is null and
    // Gamma falls back.
    if (!library.Usable()) return TAlglib();
    a.Default = *defaults;
    return a;
  }();
  return api;
}

} // namespace
#endif

long double Gamma(long double X) {
#ifdef LENTIVA_HAVE_ALGLIB
  const TAlglib& alglib = Alglib();
  if (!alglib.GammaFunction) return std::tgamma(X);
  // ALGLIB works in double, so the long double argument loses its extra precision here.
  const double x = double(X);
  // ALGLIB refuses poles and overflows with an exception; both are faults of
  // the argument, reported like any other floating-point fault. Values that
  // are no number or infinite never reach it.
  if (std::isnan(x) || (x <= 0 && x == std::floor(x))) throw EMathError(meInvalidOperation);
  // Infinite arguments of either sign count as overflow, while NaN and non-positive integers such
  // as -2 are invalid operations.
  if (std::isinf(x)) throw EMathError(meOverflow);
  double r;
  try {
    r = alglib.GammaFunction(x, *alglib.Default);
  } catch (...) {
    // Its error type lives in the library loaded here; whatever it throws
    // for an argument is a value out of range.
    throw EMathError(meOverflow);
  }
  // An infinite or NaN result becomes the same errors that the argument checks raise, so callers
  // never receive either value from this path.
  if (std::isinf(r)) throw EMathError(meOverflow);
  if (std::isnan(r)) throw EMathError(meInvalidOperation);
  return r;
#else
  return std::tgamma(X);
#endif
}

long double Factorial(long double V) {
  // NaN is an invalid operation and is checked before any other test.
  if (std::isnan(V)) throw EMathError(meInvalidOperation);
  // Non-integers go through Gamma(V + 1): fact(0.5) is Gamma(1.5), about 0.886.
  if (std::isfinite(V) && V != std::trunc(V)) return Gamma(V + 1);
  // Integers above 1754, and +infinity, give infinity without looping.
  if (V > 1754) return Infinity;
  // Negative integers and -infinity give 1.
  if (V < 0) return 1;
  long double product = 1;
  // For example, fact(5) multiplies 2*3*4*5 = 120, while 0 and 1 skip the loop and give 1.
  for (int32_t i = 2; i <= int32_t(V); ++i) product *= i;
  return product;
}

void RegisterMathFunctions() {
  const char16_t* wiki = u"https://en.wikipedia.org/wiki/";
  auto link = [&](const char16_t* Article) { return std::u16string(wiki) + Article; };
  RegisterFunction(u"Variable", u"x", FnX, u"Variable X.");
  RegisterFunction(Tests, u"IfElse", FnIfElse, link(u"Conditional_(computer_programming)"));
  RegisterFunction(Arithmetic, u"Equal", FnEqual, link(u"Equality_(mathematics)"));
  RegisterFunction(Arithmetic, u"Greater", FnGreater, link(u"Inequality_(mathematics)"));
  RegisterFunction(Arithmetic, u"Less", FnLess, link(u"Inequality_(mathematics)"));
  RegisterFunction(Arithmetic, u"GreaterOrEqual", FnGreaterOrEqual,
                   link(u"Inequality_(mathematics)"));
  RegisterFunction(Arithmetic, u"LessOrEqual", FnLessOrEqual, link(u"Inequality_(mathematics)"));
  RegisterFunction(Arithmetic, u"E", FnE, link(u"E_(mathematical_constant)"));
  // C is listed in the Physics group even though it is defined here.
  RegisterFunction(u"Physics", u"C", FnC, link(u"Speed_of_light"));
  RegisterFunction(Arithmetic, u"neg", FnNeg, link(u"Additive_inverse"));
  RegisterFunction(Arithmetic, u"inv", FnInv, link(u"Multiplicative_inverse"));
  // RegisterAllFunctions looks up plus with two arguments to decide whether the library is already
  // registered, so this entry must stay.
  RegisterFunction(Arithmetic, u"plus", FnPlus, link(u"Addition"));
  RegisterFunction(Arithmetic, u"minus", FnMinus, link(u"Subtraction"));
  RegisterFunction(Arithmetic, u"mul", FnMul, link(u"Multiplication"));
  RegisterFunction(Arithmetic, u"div", FnDiv,
                   u"(Dividend;Divisor) " + link(u"Division_(mathematics)"));
  RegisterFunction(Arithmetic, u"mod", FnMod, u"(Dividend;Divisor) " + link(u"Modulo_operation"));
  RegisterFunction(Arithmetic, u"power", FnPower, u"(Base;Exponent) " + link(u"Exponentiation"));
  RegisterFunction(Arithmetic, u"log", FnLog, u"(Base;Exponent) " + link(u"Logarithm"));
  RegisterFunction(Arithmetic, u"ln", FnLn, link(u"Natural_logarithm"));
  RegisterFunction(Arithmetic, u"sqr", FnSqr, link(u"Square_(algebra)"));
  RegisterFunction(Arithmetic, u"sqrt", FnSqrt, link(u"Square_root"));
  RegisterFunction(Arithmetic, u"trunc", FnTrunc, link(u"Truncation"));
  RegisterFunction(Arithmetic, u"floor", FnFloor, link(u"Floor_and_ceiling_functions"));
  RegisterFunction(Arithmetic, u"round", FnRound, link(u"Rounding"));
  RegisterFunction(Arithmetic, u"ceil", FnCeil, link(u"Floor_and_ceiling_functions"));
  RegisterFunction(Arithmetic, u"frac", FnFrac, link(u"Fractional_part"));
  RegisterFunction(Arithmetic, u"abs", FnAbs, link(u"Absolute_value"));
  RegisterFunction(Arithmetic, u"not", FnNot, link(u"Bitwise_operation#NOT"));
  RegisterFunction(Arithmetic, u"inc", FnInc, link(u"Increment_and_decrement_operators"));
  RegisterFunction(Arithmetic, u"dec", FnDec, link(u"Increment_and_decrement_operators"));
  RegisterFunction(Arithmetic, u"exp", FnExp, link(u"Exponential_function"));
  RegisterFunction(Arithmetic, u"fact", FnFact, link(u"Factorial"));
  RegisterFunction(Arithmetic, u"gamma", FnGamma, link(u"Gamma_function"));
}

} // namespace lentiva
