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

TVector VMinus(const TVector& A, const TVector& B) { return VPlus(A, VNeg(B)); }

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
  return 0;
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

TVector VPower(const TVector& A, const TVector& B) { return One(std::pow(First(A), First(B))); }

namespace {

constexpr long double Two63 = 9223372036854775808.0L;

int64_t Saturate64(long double Integral) {
  if (std::isnan(Integral) || Integral >= Two63) return std::numeric_limits<int64_t>::max();
  if (Integral < -Two63) return std::numeric_limits<int64_t>::min();
  return int64_t(Integral);
}

} // namespace

int64_t RoundHalfAway64(long double X) {
  if (!std::isfinite(X)) return Saturate64(X);
  const long double t = std::trunc(X);
  return Saturate64(t + std::trunc((X - t) * 2));
}

int32_t RoundHalfAway32(long double X) {
  const int64_t r = RoundHalfAway64(X);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

int64_t RoundHalfEven64(long double X) {
  if (!std::isfinite(X)) return Saturate64(X);
  const long double t = std::trunc(X);
  const long double f = X - t;
  long double r = t;
  if (std::fabs(f) > 0.5L || (std::fabs(f) == 0.5L && std::fmod(t, 2.0L) != 0))
    r += f > 0 ? 1 : -1;
  return Saturate64(r);
}

const char16_t* const MathErrorKindNames[3] = {u"Floating point division by zero",
                                                u"Invalid floating point operation",
                                                u"Floating point overflow"};

EMathError::EMathError(TMathErrorKind Kind)
    : std::runtime_error(ToUtf8(MathErrorKindNames[Kind])), Kind(Kind) {}

} // namespace lentiva
