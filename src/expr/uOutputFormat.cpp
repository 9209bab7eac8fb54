/*
 * Turns integers, reals, byte counts, millisecond durations and date-times into text: ofIO uses
 * '.' and no grouping, ofDisplay the separators, grouping, negative style and date and time
 * patterns of the user's locale, and any other form '.' with ',' every three digits. Integers
 * become digits in NumberFormat's radix, and Compose lays them out right to left with separators
 * into a TBackBuffer sized by ComposeRoom; reals are first scaled to an integer and a count of
 * decimals so they follow the same path. Durations are split by MsToParts and laid out by
 * MsToText, and display dates go through strftime_l with the locale held in TimeLocale.
 * ReadLocaleFormats runs once during static initialisation and fills the shared NumberFormat that
 * the formatting functions read.
 */
#include "expr/uOutputFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/uUnicode.h"
#include "util/uIOText.h"
#include "util/uTranslate.h"

namespace lentiva {

const char16_t* const OutputFormatNames[3] = {u"ofIO", u"ofGrouped", u"ofDisplay"};
const char16_t* const TimeDisplayNames[5] = {u"tdSeconds", u"tdOptionalHours", u"tdHours",
                                             u"tdTwoDigitHours", u"tdDays"};

// ReadLocaleFormats fills the Locale fields; NumericBase and UseThousandSeparator are only read in
// this file.
TNumberFormat NumberFormat;

namespace {

constexpr char16_t DigitTable[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Room for the digits of any 64-bit value in base 2.
constexpr size_t MaxDigits = 64;

// A NumericBase outside 2..36, which DigitTable can't spell, falls back to decimal.
uint32_t Radix() {
  return NumberFormat.NumericBase >= 2 && NumberFormat.NumericBase <= 36 ? NumberFormat.NumericBase
                                                                         : 10;
}

// 0 - uint64_t(V) also yields the magnitude of INT64_MIN, 2^63, which negation in int64_t can't
// hold.
uint64_t Magnitude(int64_t V) {
  return V < 0 ? 0 - uint64_t(V) : uint64_t(V);
}

bool AtRangeEnd(int64_t V) {
  return V == INT64_MIN || V == INT64_MAX;
}

// Writes the digits of V right to left ending before End ("0" for zero);
// returns the first digit.
char16_t* WriteDigits(uint64_t V, char16_t* End, uint32_t Base) {
  if (Base == 10) {
    do {
      *--End = char16_t(u'0' + V % 10);
      V /= 10;
    } while (V);
    return End;
  }
  do {
    *--End = DigitTable[V % Base];
    V /= Base;
  } while (V);
  return End;
}

// The separators and group sizes of one output form.
struct TNumberForm {
  // Dec and Thou view either literals or NumberFormat's locale strings, so a form is only valid
  // while those fields stay unchanged.
  std::u16string_view Dec, Thou;
  // In Compose, G1 groups integer digits leftwards from the decimal separator and G2 groups
  // fraction digits rightwards from it; 0 or less means no grouping.
  int32_t G1, G2;
  bool LeadingZero;
};

// ofIO never groups, the display form takes everything from the locale, and any other form groups
// in threes with ','; UseThousandSeparator off removes the separator in every form.
TNumberForm FormOf(TOutputFormat Format) {
  TNumberForm f;
  switch (Format) {
  case ofIO:
    f = {u".", u"", 3, 3, true};
    break;
  case ofDisplay:
    f = {NumberFormat.LocaleDecimalSeparator, NumberFormat.LocaleThousandSeparator,
         NumberFormat.LocaleGroup1, NumberFormat.LocaleGroup2, NumberFormat.LocaleLeadingZero == 1};
    break;
  default:
    f = {u".", u",", 3, 3, true};
  }
  if (!NumberFormat.UseThousandSeparator) f.Thou = {};
  return f;
}

// Builds texts right to left in a stack block, or on the heap when a caller's
// separators or decimals need more.
class TBackBuffer {
public:
  // Room counts char16_t; more than the 160 local characters moves the text to a heap vector. Put
  // never checks the front, so Room must cover everything callers write.
  explicit TBackBuffer(size_t Room) {
    if (Room > sizeof(FLocal) / sizeof(char16_t)) {
      FHeap.resize(Room);
      FEnd = FHeap.data() + Room;
    } else {
      FEnd = FLocal + sizeof(FLocal) / sizeof(char16_t);
    }
    FPos = FEnd;
  }
  char16_t*& Pos() { return FPos; }
  void Put(char16_t C) { *--FPos = C; }
  void Put(std::u16string_view S) {
    if (S.empty()) return;
    FPos -= S.size();
    std::memcpy(FPos, S.data(), S.size() * sizeof(char16_t));
  }
  std::u16string Text() const { return std::u16string(FPos, FEnd); }

private:
  char16_t FLocal[160];
  std::vector<char16_t> FHeap;
  char16_t* FEnd;
  char16_t* FPos;
};

// Places the decimal and thousand separators into N digits, right to left.
void Compose(const char16_t* Digits, size_t N, int64_t Decimals, const TNumberForm& F,
             TBackBuffer& Out) {
  // p starts at -|Decimals| and rises once per digit; it is 0 right after the leftmost fraction
  // digit and positive in the integer part.
  int64_t p = Decimals < 0 ? Decimals : -Decimals;
  // A negative Decimals starts with z off, dropping fraction zeros until the first nonzero digit:
  // digits 1230 with Decimals -2 give 12.3, and 1200 give 12 with no separator.
  bool z = Decimals >= 0; // zeros are written
  size_t left = N;
  for (;;) {
    // Once the digits run out, zeros pad up to the separator: digits 45 with Decimals 3 give
    // 0.045.
    const char16_t d = left > 0 ? Digits[--left] : u'0';
    if (d != u'0') {
      z = true;
      Out.Put(d);
    } else if (z) {
      Out.Put(d);
    }
    ++p;
    const bool used = left == 0;
    // Stopping before the grouping test keeps a separator from leading the integer part; N 0 with
    // Decimals 0 still writes a single 0 first.
    if (used && p > 0) break;
    if (p == 0) {
      if (z) Out.Put(F.Dec);
      z = true;
      // Digits exhausted at the separator means the value is below one, so only LeadingZero adds
      // the 0: digits 45 with Decimals 2 give 0.45 or .45.
      if (used) {
        if (F.LeadingZero) Out.Put(u'0');
        break;
      }
    } else if (p < 0) {
      // z also gates the fraction separator, so none follows dropped zeros; with G2 3 the fraction
      // digits 123456 read 123,456.
      if (F.G2 > 0 && z && (-p) % F.G2 == 0) Out.Put(F.Thou);
    } else if (F.G1 > 0 && p % F.G1 == 0) {
      // Integer digits are grouped every G1 digits: digits 1234567 with Decimals 2 and G1 3 give
      // 12,345.67.
      Out.Put(F.Thou);
    }
  }
}

// The room Compose may need for N digits.
size_t ComposeRoom(size_t N, int64_t Decimals, const TNumberForm& F) {
  // Each position gets room for a digit and the longer separator: N 5, Decimals 2 and
  // one-character separators give (5 + 2) * 2 + 8 = 22.
  const uint64_t positions = std::max<uint64_t>(N, uint64_t(Decimals < 0 ? -Decimals : Decimals));
  return size_t(positions + 2) * (1 + std::max(F.Thou.size(), F.Dec.size())) + 8;
}

// The sign of a negative number, placed in the buffer where the form allows it.
std::u16string FinishNegative(TBackBuffer& Out, TOutputFormat Format) {
  // Outside the display form the '-' goes straight into the buffer; the display form may need
  // parentheses or a trailing sign, so the text is copied out first.
  if (Format != ofDisplay) {
    Out.Put(u'-');
    return Out.Text();
  }
  std::u16string s = Out.Text();
  ApplyNegativeSign(s, Format);
  return s;
}

std::u16string FormatDigits(const char16_t* Digits, size_t N, bool Negative, int64_t Decimals,
                            TOutputFormat Format) {
  const TNumberForm f = FormOf(Format);
  TBackBuffer out(ComposeRoom(N, Decimals, f) + NumberFormat.LocaleNegativeSign.size());
  Compose(Digits, N, Decimals, f, out);
  return Negative ? FinishNegative(out, Format) : out.Text();
}

// trunc((X - t) * 2) is ±1 exactly when the fraction reaches one half, so 2.5 gives 3, -2.5 gives
// -3 and 2.4 gives 2.
int64_t RoundHalfAway(long double X) {
  const long double t = truncl(X);
  return int64_t(t) + int64_t(truncl((X - t) * 2));
}

// Reals beyond the 64-bit range: their exact integer digits.
std::u16string LargeRealToText(long double Value, TOutputFormat Format) {
  if (Radix() != 10) return OutOfRangeText;
  std::vector<char> text(5000);
  // Fixed format with precision 0 writes every integer digit; if they don't fit in 5000 chars
  // to_chars fails and the out-of-range text is returned.
  const auto r = std::to_chars(text.data(), text.data() + text.size(), fabsl(Value),
                               std::chars_format::fixed, 0);
  if (r.ec != std::errc()) return OutOfRangeText;
  const std::u16string digits(text.data(), r.ptr);
  return FormatDigits(digits.data(), digits.size(), Value < 0, 0, Format);
}

void AppendDecimal(std::u16string& S, uint64_t V) {
  char16_t buf[24];
  char16_t* end = buf + 24;
  S.append(WriteDigits(V, end, 10), end);
}

void AppendTwoDigits(std::u16string& S, uint32_t V) {
  S += char16_t(u'0' + V / 10 % 10);
  S += char16_t(u'0' + V % 10);
}

// The locale-rendering side: the user's LC_TIME for names in the patterns.
struct TTimeLocale {
  locale_t Handle = locale_t(0);
  ~TTimeLocale() { Set(locale_t(0)); }
  // Set takes ownership of L and frees the locale held before; Get creates a "C" locale on first
  // use when none is held, so strftime_l still has one when the user's could not be opened.
  void Set(locale_t L) {
    if (Handle) freelocale(Handle);
    Handle = L;
  }
  locale_t Get() {
    if (!Handle) Handle = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return Handle;
  }
};
TTimeLocale TimeLocale;

std::u16string RenderLocale(TDateTime Value, const std::string& Pattern) {
  std::tm tm{};
  if (!DateTimeToTm(Value, tm)) return UnknownText;
  char buf[512];
  // strftime_l returns 0 both for an empty result and for one that overflows the 512 bytes, so 0
  // counts as failure unless the pattern itself is empty.
  const size_t n = strftime_l(buf, sizeof(buf), Pattern.c_str(), &tm, TimeLocale.Get());
  if (n == 0 && !Pattern.empty()) return UnknownText;
  return FromAnsi(std::string_view(buf, n));
}

// Expands the composite conversions that hide the time separator.
std::string ExpandTimePattern(std::string Pattern, const char* AmPm) {
  // %r comes first, so any %T or %R inside the locale's am/pm pattern is expanded by the later
  // passes.
  const std::pair<const char*, std::string> parts[] = {{"%r", AmPm && *AmPm ? AmPm : "%I:%M:%S %p"},
                                                       {"%T", "%H:%M:%S"},
                                                       {"%R", "%H:%M"},
                                                       {"%D", "%m/%d/%y"},
                                                       {"%F", "%Y-%m-%d"}};
  for (const auto& [from, to] : parts)
    for (size_t i = Pattern.find(from); i != std::string::npos;
         i = Pattern.find(from, i + to.size()))
      Pattern.replace(i, 2, to);
  return Pattern;
}

// The text between the hour and the next conversion of a time pattern.
std::u16string TimeSeparatorOf(const std::string& Pattern) {
  // Flags after '%' are skipped, so %-H and %EH count as hours; "%H.%M" gives "." and an hour with
  // no later conversion gives nothing.
  for (size_t i = 0; i < Pattern.size(); ++i) {
    if (Pattern[i] != '%') continue;
    size_t j = i + 1;
    while (j < Pattern.size() && std::strchr("-_0^#EO", Pattern[j])) ++j;
    if (j >= Pattern.size()) break;
    if (std::strchr("HIkl", Pattern[j])) {
      const size_t end = Pattern.find('%', j + 1);
      if (end == std::string::npos) break;
      const std::string sep = Pattern.substr(j + 1, end - j - 1);
      return sep.empty() ? std::u16string() : FromAnsi(sep);
    }
    // Jumping to the conversion character keeps the second '%' of a %% pair from starting a
    // conversion.
    i = j;
  }
  return {};
}

// Accepts an optional sign and decimal digits only; empty text, a lone sign, any other character
// or a magnitude above INT32_MAX fails and leaves Value unchanged.
bool ParseInt(std::u16string_view Text, int32_t& Value) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  if (i >= Text.size()) return false;
  int64_t v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    v = v * 10 + (Text[i] - u'0');
    if (v > INT32_MAX) return false;
  }
  Value = int32_t(negative ? -v : v);
  return true;
}

} // namespace

std::u16string DigitsInBase(uint64_t Value) {
  char16_t buf[MaxDigits];
  char16_t* end = buf + MaxDigits;
  return std::u16string(WriteDigits(Value, end, Radix()), end);
}

// Decimals says how many of the integer's last digits form the fraction (negative: trailing
// fraction zeros are dropped), so 12345 with 2 gives 123.45.
std::u16string NumToText(int64_t Value, int32_t Decimals, TOutputFormat Format) {
  if (AtRangeEnd(Value)) return OutOfRangeText;
  char16_t digits[MaxDigits];
  char16_t* end = digits + MaxDigits;
  const uint64_t m = Magnitude(Value);
  const uint32_t base = Radix();
  if (Decimals == 0) {
    const TNumberForm f = FormOf(Format);
    if (f.Thou.empty() || f.G1 <= 0) {
      // No separator can appear: the digits and the sign are the whole text.
      char16_t* first = WriteDigits(m, end, base);
      if (Value >= 0) return std::u16string(first, end);
      if (Format != ofDisplay) {
        *--first = u'-';
        return std::u16string(first, end);
      }
      std::u16string s(first, end);
      ApplyNegativeSign(s, Format);
      return s;
    }
  }
  // Zero passes no digits and Compose writes the zeros itself: 0 with Decimals 2 becomes 0.00 when
  // LeadingZero is set.
  const char16_t* first = m == 0 ? end : WriteDigits(m, end, base);
  return FormatDigits(first, size_t(end - first), Value < 0, Decimals, Format);
}

std::u16string IntToText(int32_t Value, TOutputFormat Format) {
  return NumToText(Value, 0, Format);
}

std::u16string IntToText(int32_t Value, int32_t Decimals, TOutputFormat Format) {
  return NumToText(Value, Decimals, Format);
}

std::u16string Int64ToText(int64_t Value, TOutputFormat Format) {
  return NumToText(Value, 0, Format);
}

void ApplyNegativeSign(std::u16string& Text, TOutputFormat Format) {
  if (Format != ofDisplay) {
    Text.insert(0, 1, u'-');
    return;
  }
  const std::u16string& s = NumberFormat.LocaleNegativeSign;
  // Mode 0 wraps in parentheses, 2 puts the sign and a space before, 3 the sign after, 4 a space
  // and the sign after, and any other mode, 1 among them, the sign before: 5 in mode 4 with "-"
  // reads "5 -".
  switch (NumberFormat.LocaleNegativeMode) {
  case 0:
    Text = u"(" + Text + u")";
    break;
  case 2:
    Text = s + u" " + Text;
    break;
  case 3:
    Text += s;
    break;
  case 4:
    Text += u" " + s;
    break;
  default:
    Text.insert(0, s);
  }
}

// Fills Mask right to left with the value's digits taken from the right, so the mask's decimal
// places take the integer's last digits: 5 in "##0.00" gives "  0.05".
std::u16string NumToMask(int64_t Value, const std::u16string& Mask) {
  if (AtRangeEnd(Value)) return OutOfRangeText;
  char16_t digits[MaxDigits];
  char16_t* end = digits + MaxDigits;
  const char16_t* first = WriteDigits(Magnitude(Value), end, Radix());
  const char16_t* next = end; // digits are used from the right
  const size_t dotAt = Mask.find(u'.');
  // dot is the 1-based position of '.', matching i below; with no '.' every position counts as
  // left of it.
  const size_t dot = dotAt == std::u16string::npos ? SIZE_MAX : dotAt + 1;
  const bool negative = Value < 0;
  bool z = false;
  std::u16string out(Mask.size(), u' ');
  size_t pos = Mask.size(); // every mask character writes at most one
  auto put = [&](char16_t C) { out[--pos] = C; };
  for (size_t i = Mask.size(); i >= 1; --i) {
    const char16_t c = Mask[i - 1];
    const bool remain = next > first;
    switch (c) {
    case u'0':
    case u'#':
      if (remain) {
        const char16_t d = *--next;
        if (d != u'0') {
          z = true;
          put(d);
        } else if (c == u'#' && i > dot && !z) {
          // A zero under '#' right of the '.' becomes a space until a nonzero digit is written:
          // 120 in "0.##" gives "1.2 ".
          put(u' ');
        } else {
          z = true;
          put(u'0');
        }
      } else if (c == u'#' && (i < dot || !z)) {
        // With the digits used up, '#' left of the '.' pads with spaces while '0' still writes 0.
        put(u' ');
      } else {
        z = true;
        put(u'0');
      }
      break;
    case u'.':
      put(z ? u'.' : u' ');
      break;
    case u',':
      // A ',' shows only while digits remain, so 5 in "#,##0" shows no separator.
      put(remain ? u',' : u' ');
      break;
    case u' ':
      put(u' ');
      break;
    case u'+':
      put(negative ? u'-' : u'+');
      break;
    case u'-':
      put(negative ? u'-' : u' ');
      break;
    // Other characters write nothing, hence the result is cut at pos rather than kept at
    // Mask.size().
    default:
      break;
    }
  }
  return out.substr(pos);
}

std::u16string RealToText(long double Value, TOutputFormat Format) {
  if (std::isnan(Value)) return u"NaN";
  if (std::isinf(Value)) return Value < 0 ? u"-INF" : u"INF";
  // At and beyond the int64_t maximum the value can't be scaled into an integer, so its integer
  // digits are written instead.
  if (fabsl(Value) >= 9223372036854775807.0L) return LargeRealToText(Value, Format);
  const uint32_t base = Radix();
  const long double limit = (long double)(INT64_MAX / base);
  // Scaling by the radix moves fraction digits into the integer part until the remaining fraction
  // is below epsilon or another step could leave the int64_t range; epsilon grows with x so the
  // tolerance stays fixed in the original units. 2.5 in base 10 gives x 25 with 1 decimal, and
  // thus "2.5".
  long double x = Value, epsilon = 5.6E-18L;
  int32_t decimals = 0;
  while (fabsl(x - truncl(x)) > epsilon && fabsl(x) < limit) {
    x *= base;
    epsilon *= base;
    ++decimals;
  }
  int64_t n = RoundHalfAway(x);
  // Trailing zero digits of the fraction go before the text is built, so that a
  // grouped fraction never keeps a dangling separator.
  while (decimals > 0 && n % int64_t(base) == 0) {
    n /= int64_t(base);
    --decimals;
  }
  return NumToText(n, decimals, Format);
}

std::u16string BytesToText(int64_t Value, TOutputFormat Format) {
  const uint64_t m = Magnitude(Value);
  // The sign is a plain '-' ahead of the number in every form, the display form included.
  std::u16string s = Value < 0 ? u"-" : u"";
  if (m < 1024) {
    s += NumToText(int64_t(m), 0, Format);
    s += m == 1 ? u" byte" : u" bytes";
    return s;
  }
  int64_t n = 0;
  int32_t decimals = 0;
  const std::u16string unit = ByteUnit(m, n, decimals);
  s += NumToText(n, decimals, Format);
  s += u' ';
  s += unit;
  return s;
}

void MsToParts(int64_t Value, uint32_t& Hour, uint32_t& Minute, uint32_t& Second,
               uint32_t& MilliSecond) {
  const uint64_t v = Magnitude(Value);
  // At or above 4294967295000 ms the parts clamp to 999:59:59.999; below that Hour is not capped.
  if (v >= 4294967295000ull) {
    Hour = 999;
    Minute = 59;
    Second = 59;
    MilliSecond = 999;
    return;
  }
  MilliSecond = uint32_t(v % 1000);
  Second = uint32_t(v / 1000 % 60);
  Minute = uint32_t(v / 60000 % 60);
  Hour = uint32_t(v / 3600000);
}

std::u16string MsToText(int64_t Value, TTimeDisplay Mode, int32_t Decimals, bool FixedWidth,
                        TOutputFormat Format) {
  const bool display = Format == ofDisplay;
  const std::u16string timeSep = display ? NumberFormat.LocaleTimeSeparator : u":";
  const std::u16string decSep = display ? NumberFormat.LocaleDecimalSeparator : u".";
  const std::u16string listSep = display ? NumberFormat.LocaleListSeparator : u"; ";
  std::u16string s;
  if (Value < 0) s = u"-";
  uint64_t v = Magnitude(Value);
  // tdSeconds shows whole seconds only below one minute; from 60000 ms it switches to minutes and
  // seconds.
  if (Mode == tdSeconds && v >= 60000) Mode = tdOptionalHours;

  if (Mode == tdDays) {
    static constexpr struct {
      uint64_t Ms;
      const char16_t* Word;
    } units[] = {{31536000000ull, u"year"}, {604800000ull, u"week"}, {86400000ull, u"day"}};
    // Years of 365 days, weeks and days are taken largest first, each followed by the list
    // separator: 90061000 ms gives "1 day; 1:01:01" in the ofIO form before translation.
    for (const auto& u : units) {
      if (v < u.Ms) continue;
      const uint64_t n = v / u.Ms;
      AppendDecimal(s, n);
      s += u' ';
      s += TranslateText(std::u16string(u.Word) + (n == 1 ? u"" : u"s"));
      s += listSep;
      v %= u.Ms;
    }
  }

  uint32_t hour, minute, second, milli;
  MsToParts(int64_t(v), hour, minute, second, milli);
  if (Mode == tdDays) hour %= 24;

  auto hoursAsDigits = [&] {
    if (hour < 10) {
      if (FixedWidth) s += u' ';
      s += char16_t(u'0' + hour);
    } else if (hour < 100) {
      AppendTwoDigits(s, hour);
    } else {
      AppendDecimal(s, hour);
    }
    s += timeSep;
  };
  switch (Mode) {
  case tdOptionalHours:
    if (hour == 0) {
      if (FixedWidth) s += u"   ";
    } else {
      hoursAsDigits();
    }
    break;
  case tdHours:
  case tdDays:
    hoursAsDigits();
    break;
  case tdTwoDigitHours:
    if (hour < 100)
      AppendTwoDigits(s, hour);
    else
      AppendDecimal(s, hour);
    s += timeSep;
    break;
  default:
    break;
  }

  if (Mode != tdSeconds) {
    // Minutes get a leading zero whenever anything stands before them: 65000 ms as tdOptionalHours
    // gives 1:05.
    if (minute >= 10 || hour != 0 || Mode == tdHours || Mode == tdTwoDigitHours || Mode == tdDays) {
      AppendTwoDigits(s, minute);
    } else {
      if (FixedWidth) s += u' ';
      s += char16_t(u'0' + minute);
    }
    s += timeSep;
  }

  if (Mode == tdSeconds)
    AppendDecimal(s, uint64_t(hour) * 3600 + minute * 60 + second);
  else
    AppendTwoDigits(s, second);

  if (milli == 0 && Decimals <= 0) return s;
  // Decimals above 0 always give that many places; below 0 up to -Decimals places, trailing zeros
  // cut unless FixedWidth; beyond 3 places nothing is written. Milliseconds are cut, not rounded:
  // 259 ms at 2 places gives .25.
  const int64_t places = Decimals < 0 ? -int64_t(Decimals) : Decimals;
  const bool trim = Decimals < 0 && !FixedWidth;
  if (places == 1) {
    const uint32_t tenths = milli / 100;
    if (Decimals > 0 || tenths != 0) {
      s += decSep;
      s += char16_t(u'0' + tenths);
    }
  } else if (places == 2 || places == 3) {
    std::u16string digits;
    if (places == 2)
      AppendTwoDigits(digits, milli / 10);
    else
      digits = {char16_t(u'0' + milli / 100), char16_t(u'0' + milli / 10 % 10),
                char16_t(u'0' + milli % 10)};
    if (trim)
      while (!digits.empty() && digits.back() == u'0') digits.pop_back();
    if (!digits.empty()) s += decSep + digits;
  }
  return s;
}

std::u16string YMDToText(uint16_t Year, uint16_t Month, uint16_t Day) {
  return NumToMask(Year, u"0000") + u"-" + NumToMask(Month, u"00") + u"-" + NumToMask(Day, u"00");
}

std::u16string DateToText(TDateTime Value, TOutputFormat Format) {
  if (Value == 0) return {};
  if (Format == ofDisplay) return RenderLocale(Value, NumberFormat.LocaleShortDateFormat);
  TDateTimeParts p;
  if (!DecodeDateTime(Value, p)) return UnknownText;
  return YMDToText(uint16_t(p.Year), uint16_t(p.Month), uint16_t(p.Day));
}

std::u16string TimeToText(TDateTime Value, int32_t Decimals, TOutputFormat Format) {
  if (Format == ofDisplay) return RenderLocale(Value, NumberFormat.LocaleLongTimeFormat);
  if (!std::isfinite(Value)) return UnknownText;
  const double fraction = std::fabs(Value - std::trunc(Value));
  // Rounds the day fraction to the nearest millisecond; the modulo turns a fraction rounding up to
  // a whole day into 00:00:00 rather than 24:00:00.
  const int64_t ms = int64_t(std::floor(fraction * double(MsPerDay) + 0.5)) % MsPerDay;
  return MsToText(ms, tdTwoDigitHours, Decimals, false, Format);
}

std::u16string DateTimeToText(TDateTime Value, int32_t Decimals, TOutputFormat Format) {
  if (Value == 0) return {};
  TDateTimeParts p;
  if (!DecodeDateTime(Value, p)) return UnknownText;
  if (Format == ofDisplay) {
    const bool midnight = p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MilliSecond == 0;
    return RenderLocale(Value, midnight ? NumberFormat.LocaleShortDateFormat
                                        : NumberFormat.LocaleShortDateFormat + " " +
                                              NumberFormat.LocaleLongTimeFormat);
  }
  // Split once after rounding to milliseconds, so 23:59:59.9996 moves to the
  // next day instead of showing 24:00:00.000.
  const int64_t total = DateTimeToMs(Value);
  // The time of day comes from the magnitude, while total / MsPerDay truncates towards zero and
  // returns to DateToText as a whole-day value.
  const int64_t ms = (total < 0 ? -total : total) % MsPerDay;
  // Whole days: the division is meant to truncate.
  return DateToText(double(total / MsPerDay), Format) + u" " + // NOLINT(bugprone-integer-division)
         MsToText(ms, tdTwoDigitHours, Decimals, false, Format);
}

// Bytes 3, 3 give "3;0", bytes 3, 2 give "3;2;0", bytes 3, 127 give "3", and an empty or null
// string gives "0".
std::u16string LocaleGroupingText(const char* Grouping) {
  std::vector<int> sizes;
  bool repeat = true; // the C library repeats the last size unless CHAR_MAX ends it
  for (const char* p = Grouping; p && *p; ++p) {
    const unsigned char g = static_cast<unsigned char>(*p);
    if (g >= 127) {
      repeat = false;
      break;
    }
    sizes.push_back(g);
  }
  if (sizes.empty()) return u"0";
  if (repeat)
    while (sizes.size() > 1 && sizes.back() == sizes[sizes.size() - 2]) sizes.pop_back();
  std::u16string s;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0) s += u';';
    AppendDecimal(s, uint64_t(sizes[i]));
  }
  if (repeat) s += u";0";
  return s;
}

// Only the first two sizes are read: "3;2;0" gives 3 and 2, "3;0" gives 3 and 0, "0" gives 0 and
// 0; an unreadable first size becomes 3 and a missing second 0.
void ParseLocaleGrouping(const std::u16string& Text, int32_t& Group1, int32_t& Group2) {
  const size_t first = Text.find(u';');
  const std::u16string_view view(Text);
  if (!ParseInt(view.substr(0, first), Group1)) Group1 = 3;
  std::u16string_view rest;
  if (first != std::u16string::npos) {
    rest = view.substr(first + 1);
    rest = rest.substr(0, rest.find(u';'));
  }
  if (!ParseInt(rest, Group2)) Group2 = 0;
}

// The defaults stay when the user's locale can't be opened, leadingZero 2 among them, which FormOf
// doesn't take as 1, so display numbers below one then lose the 0.
void ReadLocaleFormats() {
  std::u16string decimal = u".", thousand = u",", grouping = u"0", negative = u"-";
  std::u16string list = u";", timeSep = u":";
  int32_t negativeMode = 1, leadingZero = 2;
  std::string dateFormat = "%Y-%m-%d", timeFormat = "%H:%M:%S";

  const locale_t user = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", locale_t(0));
  if (user) {
    // localeconv and nl_langinfo read the calling thread's locale, so the user locale is made
    // current for the reads and the previous one restored after.
    const locale_t previous = uselocale(user);
    const lconv* lc = localeconv();
    if (lc->decimal_point && *lc->decimal_point) decimal = FromAnsi(lc->decimal_point);
    // An empty thousands separator is kept, which turns display grouping off.
    if (lc->thousands_sep) thousand = FromAnsi(lc->thousands_sep);
    grouping = LocaleGroupingText(lc->grouping);
    // The C library writes every number with a leading "-" and a zero before
    // the decimal separator; list items are parted by ";" where "," is the
    // decimal separator and by "," elsewhere.
    negativeMode = 1;
    leadingZero = 1;
    list = decimal == u"," ? u";" : u",";
    const char* ampm = nl_langinfo(T_FMT_AMPM);
    if (const char* d = nl_langinfo(D_FMT); d && *d) dateFormat = ExpandTimePattern(d, ampm);
    if (const char* t = nl_langinfo(T_FMT); t && *t) timeFormat = ExpandTimePattern(t, ampm);
    if (std::u16string sep = TimeSeparatorOf(timeFormat); !sep.empty()) timeSep = sep;
    uselocale(previous);
    // TimeLocale takes ownership of user here, so this function doesn't free it; on failure
    // TimeLocale returns to its "C" fallback.
    TimeLocale.Set(user);
  } else {
    TimeLocale.Set(locale_t(0));
  }

  NumberFormat.LocaleDecimalSeparator = decimal;
  NumberFormat.LocaleThousandSeparator = thousand;
  ParseLocaleGrouping(grouping, NumberFormat.LocaleGroup1, NumberFormat.LocaleGroup2);
  NumberFormat.LocaleNegativeSign = negative;
  NumberFormat.LocaleNegativeMode = negativeMode;
  NumberFormat.LocaleLeadingZero = leadingZero;
  NumberFormat.LocaleListSeparator = list;
  NumberFormat.LocaleTimeSeparator = timeSep;
  NumberFormat.LocaleShortDateFormat = dateFormat;
  NumberFormat.LocaleLongTimeFormat = timeFormat;
}

namespace {
// The locale is read once when the program starts, before any window exists.
const bool LocaleFormatsRead = (ReadLocaleFormats(), true);
} // namespace

} // namespace lentiva
