/*
 * Formats integers and byte sizes as UTF-16 text, independent of the locale. Digits writes decimal
 * digits backwards into a fixed buffer. IOBytesText asks ByteUnit for a unit, a rounded scaled
 * count and a negative number of decimals, and FixedText then places the point and trims the
 * trailing zeros.
 */
#include "util/uIOText.h"

#include <climits>

namespace lentiva {

namespace {

std::u16string Digits(uint64_t V) {
  // 24 places exceed the 20 digits of the largest 64-bit value; the do-while gives "0" for zero.
  char16_t buf[24];
  char16_t* end = buf + 24;
  char16_t* p = end;
  do {
    *--p = char16_t(u'0' + V % 10);
    V /= 10;
  } while (V);
  return std::u16string(p, end);
}

// N with its last Decimals digits after the point, trailing zeros of the
// fraction (and the point with the last of them) left out.
std::u16string FixedText(uint64_t N, int32_t Decimals) {
  std::u16string s = Digits(N);
  if (Decimals <= 0) return s;
  const size_t d = size_t(Decimals);
  // Pads with zeros so that at least one digit stays before the point: N 5 with 2 decimals becomes
  // "005", then "0.05".
  if (s.size() <= d) s.insert(0, d + 1 - s.size(), u'0');
  std::u16string fraction = s.substr(s.size() - d);
  s.resize(s.size() - d);
  while (!fraction.empty() && fraction.back() == u'0') fraction.pop_back();
  return fraction.empty() ? s : s + u'.' + fraction;
}

uint64_t Magnitude(int64_t V) {
  // Negating in unsigned arithmetic keeps the magnitude of INT64_MIN, 2^63, exact.
  return V < 0 ? 0 - uint64_t(V) : uint64_t(V);
}

} // namespace

std::u16string ByteUnit(uint64_t M, int64_t& N, int32_t& Decimals) {
  static constexpr char16_t Prefixes[] = u"KMGTP";
  for (int k = 0; k < 5; ++k) {
    const int shift = 10 * (k + 1);
    const uint64_t unit = uint64_t(1) << shift, half = unit / 2;
    std::u16string name = std::u16string(1, Prefixes[k]) + u"iB";
    if (M < 10 * unit) {
      // Rounds half up. Example: M 1536 gives (153600 + 512) >> 10 = 150 with two decimals,
      // written "1.5 KiB".
      N = int64_t((M * 100 + half) >> shift);
      Decimals = -2;
      return name;
    }
    if (M < 100 * unit) {
      N = int64_t((M * 10 + half) >> shift);
      Decimals = -1;
      return name;
    }
    if (M < 1024 * unit) {
      N = int64_t((M + half) >> shift);
      Decimals = 0;
      return name;
    }
  }
  // For exbibytes, M is divided by 128 first so that the product with 100 fits 64 bits; the
  // remaining 53 bits of the shift then follow, with half a unit added for rounding.
  N = int64_t(((M / 128) * 100 + (uint64_t(1) << 52)) >> 53);
  Decimals = -2;
  return u"EiB";
}

std::u16string IOInt64Text(int64_t Value) {
  if (Value == INT64_MIN || Value == INT64_MAX) return OutOfRangeText;
  return (Value < 0 ? u"-" : u"") + Digits(Magnitude(Value));
}

std::u16string IOBytesText(int64_t Value) {
  const uint64_t m = Magnitude(Value);
  std::u16string s = Value < 0 ? u"-" : u"";
  if (m < 1024) return s + Digits(m) + (m == 1 ? u" byte" : u" bytes");
  int64_t n = 0;
  int32_t decimals = 0;
  const std::u16string unit = ByteUnit(m, n, decimals);
  return s + FixedText(uint64_t(n), -decimals) + u' ' + unit;
}

} // namespace lentiva
