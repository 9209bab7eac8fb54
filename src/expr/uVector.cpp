#include "expr/uVector.h"

#include <cmath>
#include <limits>

#include "platform/uUnicode.h"

namespace lentiva {

long double Sum(const TVector& V) {
  long double s = 0;
  for (long double e : V) s += e;
  return s;
}

TVector VPlus(const TVector& A, const TVector& B) {
  const TVector& longer = A.size() >= B.size() ? A : B;
  const TVector& shorter = A.size() >= B.size() ? B : A;
  TVector r(longer);
  for (size_t i = 0; i < shorter.size(); ++i) r[i] += shorter[i];
  return r;
}

TVector VNeg(const TVector& A) {
  TVector r(A);
  for (long double& e : r) e = -e;
  return r;
}

TVector VMinus(const TVector& A, const TVector& B) {
  return VPlus(A, VNeg(B));
}

TVector VMul(const TVector& A, const TVector& B) {
  const long double s = Sum(B);
  TVector r(A);
  for (long double& e : r) e *= s;
  return r;
}

long double SafeDivide(long double Dividend, long double Divisor) {
  if (Divisor != 0) return Dividend / Divisor;
  if (Dividend > 0) return std::numeric_limits<long double>::infinity();
  if (Dividend < 0) return -std::numeric_limits<long double>::infinity();
  // 0 / 0 (or a dividend that is no number) has no value: the reader reports it.
  return std::numeric_limits<long double>::quiet_NaN();
}

TVector VDiv(const TVector& A, const TVector& B) {
  const long double s = Sum(B);
  TVector r(A);
  for (long double& e : r) e = SafeDivide(e, s);
  return r;
}

TVector VSqr(const TVector& A) {
  TVector r(A);
  for (long double& e : r) e *= e;
  return r;
}

TVector VSqrt(const TVector& A) {
  TVector r(A);
  for (long double& e : r) e = std::sqrt(e);
  return r;
}

TVector VPower(const TVector& A, const TVector& B) {
  return One(std::pow(First(A), First(B)));
}

namespace {

constexpr long double Two63 = 9223372036854775808.0L;

// The value is outside the 64-bit range (or not a number): the nearer end.
// Values from 2^63 - 0.5 up round to 2^63, which is already outside.
bool OutOf64(long double X, int64_t& End) {
  if (std::isnan(X) || X >= Two63 - 0.5L) {
    End = std::numeric_limits<int64_t>::max();
    return true;
  }
  if (X < -Two63) {
    End = std::numeric_limits<int64_t>::min();
    return true;
  }
  return false;
}

} // namespace

// llroundl rounds halves away from zero with integer operations on the
// extended value, which is much faster than switching the x87 rounding mode.
int64_t RoundHalfAway64(long double X) {
  int64_t end;
  return OutOf64(X, end) ? end : int64_t(std::llround(X));
}

int32_t RoundHalfAway32(long double X) {
  const int64_t r = RoundHalfAway64(X);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

// The default rounding mode rounds halves to even.
int64_t RoundHalfEven64(long double X) {
  int64_t end;
  return OutOf64(X, end) ? end : int64_t(std::llrint(X));
}

const char16_t* const MathErrorKindNames[3] = {u"Floating point division by zero",
                                               u"Invalid floating point operation",
                                               u"Floating point overflow"};

EMathError::EMathError(TMathErrorKind Kind)
    : std::runtime_error(ToUtf8(MathErrorKindNames[Kind])), Kind(Kind) {}

} // namespace lentiva
