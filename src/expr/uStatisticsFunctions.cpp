/*
 * Implements the Statistics group of expression functions, each taking the argument list and
 * writing its result into R, empty where there is no value. Sums and means build on the vector
 * helpers, so an argument of several elements takes part element by element or by its sum. The
 * spread functions share Variance, which takes AvgOf and divides by the count.
 * RegisterStatisticsFunctions enters every function under the group with a reference page.
 */
#include "expr/uStatisticsFunctions.h"

#include <chrono>
#include <cmath>
#include <random>

#include "expr/uNamespace.h"

namespace lentiva {

namespace {

const char16_t* const Statistics = u"Statistics";

// The process-wide generator, seeded from the clock at its first use.
std::mt19937_64& Generator() {
  // The two clocks are combined by XOR so the seed differs between runs; the function-local static
  // is built once.
  static std::mt19937_64 generator(
      uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
  return generator;
}

TVector SumOf(TVectorArgs Args) {
  TVector s;
  // Starts from empty and adds element-wise, so {1, 2} and {3} give {4, 2}.
  for (const TVector& a : Args) s = VPlus(s, a);
  return s;
}

TVector AvgOf(TVectorArgs Args) {
  // VDiv divides by the sum of the one-element count; with no arguments the sum stays empty and so
  // does the mean.
  return VDiv(SumOf(Args), One((long double)Args.size()));
}

TVector Variance(TVectorArgs Args) {
  // Fewer than two arguments give no value.
  if (Args.size() < 2) return {};
  const TVector m = AvgOf(Args);
  TVector s;
  for (const TVector& a : Args) s = VPlus(s, VSqr(VMinus(a, m)));
  // Divides by n, not n - 1: arguments 1 and 3 have mean 2, squared deviations 1 + 1, variance 1.
  return VDiv(s, One((long double)Args.size()));
}

void FnCount(TVectorArgs Args, TVector& R) {
  R = One((long double)Args.size());
}

void FnSum(TVectorArgs Args, TVector& R) {
  R = SumOf(Args);
}

void FnAvg(TVectorArgs Args, TVector& R) {
  if (Args.empty())
    R.clear();
  else
    R = AvgOf(Args);
}

void FnAvgG(TVectorArgs Args, TVector& R) {
  R.clear();
  if (Args.empty()) return;
  TVector product = Args[0];
  for (size_t i = 1; i < Args.size(); ++i) product = VMul(product, Args[i]);
  // VMul scales by the sum of each next argument and VPower takes first elements only, so the
  // result has one element: 2 and 8 give 16^(1/2) = 4.
  R = VPower(product, One(1.0L / Args.size()));
}

void FnAvgH(TVectorArgs Args, TVector& R) {
  R.clear();
  if (Args.empty()) return;
  // A zero argument gives an infinite reciprocal through SafeDivide; 1 and 2 give 1.5, then 2 /
  // 1.5 = 1.333.
  TVector inverses = VDiv(One(1), Args[0]);
  for (size_t i = 1; i < Args.size(); ++i) inverses = VPlus(inverses, VDiv(One(1), Args[i]));
  R = VDiv(One((long double)Args.size()), inverses);
}

// The argument with the extreme sum, returned whole; the first of equals wins.
template <bool Largest> void Extreme(TVectorArgs Args, TVector& R) {
  R.clear();
  if (Args.empty()) return;
  size_t best = 0;
  // An argument is ranked by the sum of its elements; an empty one counts as 0.
  long double bestSum = Sum(Args[0]);
  for (size_t i = 1; i < Args.size(); ++i) {
    const long double s = Sum(Args[i]);
    if (Largest ? s > bestSum : s < bestSum) {
      best = i;
      bestSum = s;
    }
  }
  R = Args[best];
}

void FnVariance0(TVectorArgs Args, TVector& R) {
  R = Variance(Args);
}

void FnEx(TVectorArgs Args, TVector& R) {
  R = VSqrt(Variance(Args));
}

void FnDx(TVectorArgs Args, TVector& R) {
  R.clear();
  if (Args.size() < 2) return;
  // Only the first element of each argument is used: 1 and 3 give mean 2, deviations 1 + 1, result
  // 1.
  const long double m = First(AvgOf(Args));
  long double s = 0;
  for (const TVector& a : Args) s += std::fabs(First(a) - m);
  R = One(s / Args.size());
}

// The square root of the variance over the mean (not the deviation over it).
void FnVarianceCoef(TVectorArgs Args, TVector& R) {
  if (Args.empty())
    R.clear();
  else
    R = VSqrt(VDiv(Variance(Args), AvgOf(Args)));
}

// The program's own skew: (M3 - M2^2) / s^3 with the raw moments Mk.
void FnSkew(TVectorArgs Args, TVector& R) {
  R.clear();
  if (Args.empty()) return;
  const long double n = (long double)Args.size();
  long double m2 = 0, m3 = 0;
  for (const TVector& a : Args) {
    const long double x = First(a);
    m2 += x * x;
    m3 += x * x * x;
  }
  m2 /= n;
  m3 /= n;
  // A zero deviation makes the divisor 0, which SafeDivide turns into an infinity or a value that
  // is not a number.
  const long double s = First(VSqrt(Variance(Args)));
  R = One(SafeDivide(m3 - m2 * m2, s * s * s));
}

// Without an argument a fraction in 0..1; with one, a whole number from 0 to
// R(x0) - 1, and 0 when that range is empty.
void FnRandom(TVectorArgs Args, TVector& R) {
  if (Args.empty()) {
    // The largest draw, 2147483646 / 2147483647, stays below 1, so 1 itself never comes out.
    std::uniform_int_distribution<int32_t> draw(0, 2147483646);
    R = One(draw(Generator()) / 2147483647.0L);
    return;
  }
  // Rounded halves away from zero: 2.5 becomes 3 and the draw lies in 0..2.
  const int64_t limit = RoundHalfAway64(First(Args[0]));
  if (limit < 1) {
    R = One(0);
    return;
  }
  std::uniform_int_distribution<int64_t> draw(0, limit - 1);
  R = One((long double)draw(Generator()));
}

} // namespace

void RegisterStatisticsFunctions() {
  const std::u16string wiki = u"https://en.wikipedia.org/wiki/";
  RegisterFunction(Statistics, u"Avg", FnAvg, wiki + u"Arithmetic_mean");
  RegisterFunction(Statistics, u"AvgG", FnAvgG, wiki + u"Geometric_mean");
  RegisterFunction(Statistics, u"AvgH", FnAvgH, wiki + u"Harmonic_mean");
  RegisterFunction(Statistics, u"Count", FnCount, wiki + u"Counting");
  RegisterFunction(Statistics, u"Min", Extreme<false>, wiki + u"Maximum_and_minimum");
  RegisterFunction(Statistics, u"Max", Extreme<true>, wiki + u"Maximum_and_minimum");
  RegisterFunction(Statistics, u"Skew", FnSkew, wiki + u"Skewness");
  RegisterFunction(Statistics, u"Sum", FnSum, wiki + u"Summation");
  RegisterFunction(Statistics, u"dx", FnDx, wiki + u"Average_absolute_deviation");
  RegisterFunction(Statistics, u"Variance0", FnVariance0, wiki + u"Variance");
  RegisterFunction(Statistics, u"ex", FnEx, wiki + u"Standard_deviation");
  // This function has no reference page: its text is empty.
  RegisterFunction(Statistics, u"VarianceCoef", FnVarianceCoef, u"");
  RegisterFunction(Statistics, u"Random", FnRandom, wiki + u"Random_number_generation");
}

} // namespace lentiva
