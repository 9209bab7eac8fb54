#pragma once
// TVector: the value of every expression and sub-expression, a dynamic array of
// extended reals. A number is one element; an absent operand is empty. The
// helpers below are the arithmetic the operators and the function library share.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lentiva {

using TVector = std::vector<long double>;
using TVectorArgs = std::span<const TVector>;

// The element 0 of V, or 0 when V is empty.
inline long double First(const TVector& V) {
  return V.empty() ? 0.0L : V[0];
}
// The sum of the elements, 0 when V is empty.
long double Sum(const TVector& V);
inline TVector One(long double X) {
  return TVector{X};
}

// Element-wise sum, as long as the longer operand; a missing element counts as 0.
TVector VPlus(const TVector& A, const TVector& B);
TVector VNeg(const TVector& A);
TVector VMinus(const TVector& A, const TVector& B);
// Each element of A multiplied by, or divided by, the sum of B.
TVector VMul(const TVector& A, const TVector& B);
TVector VDiv(const TVector& A, const TVector& B);
TVector VSqr(const TVector& A);
TVector VSqrt(const TVector& A);
TVector VPower(const TVector& A, const TVector& B);

// Dividend / Divisor, where a zero divisor gives plus infinity for a positive
// dividend and minus infinity for a negative one, never a fault. 0 / 0 gives a
// value that is not a number, which the reader reports as an invalid
// operation: an earlier form gave 0 there, so that a field holding 0/0 took 0
// without a word.
long double SafeDivide(long double Dividend, long double Divisor);

// Rounding to integers of a fixed width, halves away from zero. Values beyond
// the width (and infinities) stay at the nearer end instead of wrapping, and a
// value that is not a number gives the upper end.
int64_t RoundHalfAway64(long double X);
int32_t RoundHalfAway32(long double X);
// Halves to even, saturating like RoundHalfAway64.
int64_t RoundHalfEven64(long double X);

// The kinds of floating-point fault that evaluation reports to its caller.
enum TMathErrorKind : uint8_t { meDivisionByZero, meInvalidOperation, meOverflow };
extern const char16_t* const MathErrorKindNames[3];

// A floating-point fault in an expression that the function library does not
// turn into a value (the logarithm of 0, the square root of a negative number,
// a result beyond the extended range...). It leaves the reading routine
// without a result and reaches the caller of the conversion.
class EMathError : public std::runtime_error {
public:
  explicit EMathError(TMathErrorKind Kind);
  TMathErrorKind Kind;
};

} // namespace lentiva
