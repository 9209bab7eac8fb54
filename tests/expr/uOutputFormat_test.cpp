/*
 * Tests the text formatting of fixed-point integers, masks, reals, byte sizes, durations, dates
 * and times, all driven by the global NumberFormat settings and UtilPorts.TranslateHook. The
 * fixture pins the locale fields in SetUp. Its TRestore members put them back once the test ends,
 * and TearDown resets the base, the separator flag and the hook. Tables of rows pair a label with
 * a lambda and the expected text, so settings changed inside a lambda take effect just before its
 * call. LocaleRead reads real locales through LC_ALL and then rereads the environment's locale.
 */
#include "expr/uOutputFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "framework/uDictionary.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"

using namespace lentiva;

namespace {

// Sets a known locale (decimal ".", thousand ",", grouping 3;0, "-1", leading
// zero) and restores every unit variable afterwards, so no test depends on the
// machine's locale or on another test.
class OutputFormat : public ::testing::Test {
protected:
  void SetUp() override {
    NumberFormat.LocaleDecimalSeparator = u".";
    NumberFormat.LocaleThousandSeparator = u",";
    NumberFormat.LocaleGroup1 = 3;
    NumberFormat.LocaleGroup2 = 0;
    NumberFormat.LocaleNegativeSign = u"-";
    // Mode 1 puts the sign straight before the number, as the negative-mode table further down
    // shows.
    NumberFormat.LocaleNegativeMode = 1;
    // 1 keeps a zero before the decimal separator, and one row sets it to 0 to get ".05".
    NumberFormat.LocaleLeadingZero = 1;
    NumberFormat.LocaleListSeparator = u",";
    NumberFormat.LocaleTimeSeparator = u":";
    NumberFormat.LocaleShortDateFormat = "%d.%m.%Y";
    NumberFormat.LocaleLongTimeFormat = "%H.%M.%S";
  }
  // These three are not covered by TRestore members, so they are reset to fixed defaults here.
  void TearDown() override {
    NumberFormat.NumericBase = 10;
    NumberFormat.UseThousandSeparator = true;
    UtilPorts.TranslateHook = nullptr;
  }

  // Declared before the test changes them, so put back after TearDown.
  test::TRestore<std::u16string> FDec{NumberFormat.LocaleDecimalSeparator},
      FThou{NumberFormat.LocaleThousandSeparator}, FNeg{NumberFormat.LocaleNegativeSign},
      FList{NumberFormat.LocaleListSeparator}, FTime{NumberFormat.LocaleTimeSeparator};
  // Members are built before SetUp runs, so the saved values are those from before SetUp overwrote
  // them.
  test::TRestore<int32_t> FG1{NumberFormat.LocaleGroup1}, FG2{NumberFormat.LocaleGroup2},
      FNegMode{NumberFormat.LocaleNegativeMode}, FLz{NumberFormat.LocaleLeadingZero};
  test::TRestore<std::string> FDate{NumberFormat.LocaleShortDateFormat},
      FLongTime{NumberFormat.LocaleLongTimeFormat};
};

// Call is only a label, streamed into the failure message to name the row.
struct Row {
  const char* Call;
  std::function<std::u16string()> Run;
  std::u16string Text;
};

void ExpectRows(const std::vector<Row>& Rows) {
  // Both sides are compared as UTF-8.
  for (const Row& r : Rows) EXPECT_EQ(ToUtf8(r.Run()), ToUtf8(r.Text)) << r.Call;
}

// Runs F with NumericBase and UseThousandSeparator set, restoring them after.
std::u16string WithBase(uint8_t Base, bool Thousands, const std::function<std::u16string()>& F) {
  NumberFormat.NumericBase = Base;
  NumberFormat.UseThousandSeparator = Thousands;
  std::u16string s = F();
  NumberFormat.NumericBase = 10;
  NumberFormat.UseThousandSeparator = true;
  return s;
}

TDateTime Stamp(int Y, int Mo, int D, int H, int Mi, int S, int Ms) {
  TDateTimeParts p;
  p.Year = Y, p.Month = Mo, p.Day = D, p.Hour = H, p.Minute = Mi, p.Second = S, p.MilliSecond = Ms;
  return EncodeDateTime(p);
}

} // namespace

// For NumToText the second argument places an implied decimal point. A positive n shows exactly n
// decimals, so 12345678 with 4 gives 1234.5678, grouped on both sides as 1,234.567,8. A negative n
// shows up to -n decimals with trailing zeros dropped, so 150 with -2 gives 1.5 and 100 with -2
// gives 1.
TEST_F(OutputFormat, CasesOfTheFormattingTable) {
  // Eight days of milliseconds is 691200000, which tdDays shows as one week and one day.
  const int64_t eightDays = 8 * 86400000LL;
  // In masks '#' pads with a space and '0' with a zero, and a mask shorter than the number drops
  // the high digits: 123 with "00" gives "23". Byte counts under 1024 stay in bytes, with "byte"
  // only for one, and from 1 KiB the rows keep about three significant digits.
  ExpectRows({
      {"NumToText 1234567 grouped", [] { return NumToText(1234567, 0, ofGrouped); }, u"1,234,567"},
      {"NumToText 1234567 io", [] { return NumToText(1234567, 0, ofIO); }, u"1234567"},
      {"NumToText 12345678 4", [] { return NumToText(12345678, 4, ofGrouped); }, u"1,234.567,8"},
      {"NumToText 5 2", [] { return NumToText(5, 2, ofIO); }, u"0.05"},
      {"NumToText 0 2", [] { return NumToText(0, 2, ofIO); }, u"0.00"},
      {"NumToText 150 -2", [] { return NumToText(150, -2, ofIO); }, u"1.5"},
      {"NumToText 100 -2", [] { return NumToText(100, -2, ofIO); }, u"1"},
      {"NumToText -5 1", [] { return NumToText(-5, 1, ofIO); }, u"-0.5"},
      {"NumToText 5 2 display no leading zero",
       [] {
         // Set and reset inside the lambda, so the rows that follow still see a leading zero.
         NumberFormat.LocaleLeadingZero = 0;
         std::u16string s = NumToText(5, 2, ofDisplay);
         NumberFormat.LocaleLeadingZero = 1;
         return s;
       },
       u".05"},
      {"IntToText 500 1 display", [] { return IntToText(500, 1, ofDisplay); }, u"50.0"},
      {"NumToText 255 display base 16",
       [] { return WithBase(16, false, [] { return NumToText(255, 0, ofDisplay); }); }, u"FF"},
      {"NumToMask 5 ###", [] { return NumToMask(5, u"###"); }, u"  5"},
      {"NumToMask 123 00", [] { return NumToMask(123, u"00"); }, u"23"},
      {"NumToMask -7 -00", [] { return NumToMask(-7, u"-00"); }, u"-07"},
      {"NumToMask 7 +00", [] { return NumToMask(7, u"+00"); }, u"+07"},
      {"NumToMask 5 0000", [] { return NumToMask(5, u"0000"); }, u"0005"},
      {"NumToMask 255 00 base 16",
       [] { return WithBase(16, true, [] { return NumToMask(255, u"00"); }); }, u"FF"},
      {"RealToText 1000 grouped", [] { return RealToText(1000, ofGrouped); }, u"1,000"},
      {"RealToText 2.5", [] { return RealToText(2.5L, ofIO); }, u"2.5"},
      {"RealToText 0", [] { return RealToText(0, ofIO); }, u"0"},
      {"BytesToText 1", [] { return BytesToText(1, ofIO); }, u"1 byte"},
      {"BytesToText 0", [] { return BytesToText(0, ofIO); }, u"0 bytes"},
      {"BytesToText 1023", [] { return BytesToText(1023, ofIO); }, u"1023 bytes"},
      {"BytesToText 1024", [] { return BytesToText(1024, ofIO); }, u"1 KiB"},
      {"BytesToText 1536", [] { return BytesToText(1536, ofIO); }, u"1.5 KiB"},
      {"BytesToText 10240", [] { return BytesToText(10240, ofIO); }, u"10 KiB"},
      {"BytesToText 1048575", [] { return BytesToText(1048575, ofIO); }, u"1024 KiB"},
      {"BytesToText 1048576", [] { return BytesToText(1048576, ofIO); }, u"1 MiB"},
      {"MsToText 59999 s 3", [] { return MsToText(59999, tdSeconds, 3, false, ofIO); }, u"59.999"},
      {"MsToText 60000 s 0", [] { return MsToText(60000, tdSeconds, 0, false, ofIO); }, u"1:00"},
      {"MsToText 1500 s -3", [] { return MsToText(1500, tdSeconds, -3, false, ofIO); }, u"1.5"},
      {"MsToText 1500 s -3 fixed", [] { return MsToText(1500, tdSeconds, -3, true, ofIO); },
       u"1.500"},
      {"MsToText -1500 s 1", [] { return MsToText(-1500, tdSeconds, 1, false, ofIO); }, u"-1.5"},
      {"MsToText 5 s -2", [] { return MsToText(5, tdSeconds, -2, false, ofIO); }, u"0"},
      {"MsToText 5 s 2", [] { return MsToText(5, tdSeconds, 2, false, ofIO); }, u"0.00"},
      {"MsToText 3723000 optional",
       [] { return MsToText(3723000, tdOptionalHours, 0, false, ofIO); }, u"1:02:03"},
      {"MsToText 3723000 two-digit",
       [] { return MsToText(3723000, tdTwoDigitHours, 0, false, ofIO); }, u"01:02:03"},
      {"MsToText 61000 optional fixed",
       [] { return MsToText(61000, tdOptionalHours, 0, true, ofIO); }, u"    1:01"},
      {"MsToText 90061000 days", [] { return MsToText(90061000, tdDays, 0, false, ofIO); },
       u"1 day; 1:01:01"},
      {"MsToText eight days", [=] { return MsToText(eightDays, tdDays, 0, false, ofIO); },
       u"1 week; 1 day; 0:00:00"},
      {"TimeToText 0.5", [] { return TimeToText(0.5, 0, ofIO); }, u"12:00:00"},
      {"TimeToText 0", [] { return TimeToText(0, 0, ofIO); }, u"00:00:00"},
      {"DateTimeToText 0", [] { return DateTimeToText(0, 3, ofIO); }, u""},
      {"YMDToText 2024 3 5", [] { return YMDToText(2024, 3, 5); }, u"2024-03-05"},
      {"DateTimeToText 2024-03-05 14:07:09.250",
       [] { return DateTimeToText(Stamp(2024, 3, 5, 14, 7, 9, 250), 3, ofIO); },
       u"2024-03-05 14:07:09.250"},
  });
}

// Each formatter refuses exactly the two extremes, while one step inside them is still formatted
// in full.
TEST_F(OutputFormat, BothEndsOfThe64BitRangeAreRefused) {
  for (int64_t v : {INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(NumToText(v, 0, ofIO), OutOfRangeText);
    EXPECT_EQ(NumToText(v, 3, ofDisplay), OutOfRangeText);
    EXPECT_EQ(Int64ToText(v, ofGrouped), OutOfRangeText);
    EXPECT_EQ(NumToMask(v, u"0000"), OutOfRangeText);
  }
  EXPECT_EQ(NumToText(INT64_MAX - 1, 0, ofGrouped), u"9,223,372,036,854,775,806");
  EXPECT_EQ(NumToText(INT64_MIN + 1, 0, ofIO), u"-9223372036854775807");
  // The 32-bit minimum is printed, not refused.
  EXPECT_EQ(IntToText(INT32_MIN, ofIO), u"-2147483648");
  // 64 binary digits fit, and so do decimals far beyond the digits.
  EXPECT_EQ(WithBase(2, false, [] { return NumToText(INT64_MIN + 1, 0, ofIO); }),
            u"-" + std::u16string(63, u'1'));
  // With 200 decimals the value 1 means 10^-200, so 199 zeros come between the point and the 1.
  EXPECT_EQ(NumToText(1, 200, ofIO), u"0." + std::u16string(199, u'0') + u"1");
}

// With Group2 = 2, the expected text groups fraction digits in twos from the separator while the
// integer digits stay in threes.
TEST_F(OutputFormat, NumbersInTheLocaleForm) {
  NumberFormat.LocaleDecimalSeparator = u",";
  NumberFormat.LocaleThousandSeparator = u"\u00a0";
  NumberFormat.LocaleGroup2 = 2;
  EXPECT_EQ(NumToText(123456789, 5, ofDisplay), u"1\u00a0234,56\u00a078\u00a09");
  EXPECT_EQ(NumToText(-123456789, 0, ofDisplay), u"-123\u00a0456\u00a0789");
  // With the flag off, both ofDisplay and ofGrouped drop separators, but ofDisplay keeps the
  // locale decimal separator.
  NumberFormat.UseThousandSeparator = false;
  EXPECT_EQ(NumToText(123456789, 5, ofDisplay), u"1234,56789");
  EXPECT_EQ(NumToText(1234567, 0, ofGrouped), u"1234567");
  NumberFormat.UseThousandSeparator = true;
  // A first group of 0 turns grouping off even with the flag on.
  NumberFormat.LocaleGroup1 = 0;
  EXPECT_EQ(NumToText(1234567, 0, ofDisplay), u"1234567");
  // Every negative form, on a number and through the fraction path.
  const std::pair<int32_t, const char16_t*> modes[] = {{0, u"(1,5)"},      {1, u"\u22121,5"},
                                                       {2, u"\u2212 1,5"}, {3, u"1,5\u2212"},
                                                       {4, u"1,5 \u2212"}, {9, u"\u22121,5"}};
  NumberFormat.LocaleNegativeSign = u"\u2212";
  for (auto [mode, text] : modes) {
    NumberFormat.LocaleNegativeMode = mode;
    EXPECT_EQ(NumToText(-15, 1, ofDisplay), text) << mode;
    // ofIO ignores the locale sign, mode and decimal separator.
    EXPECT_EQ(NumToText(-15, 1, ofIO), u"-1.5") << mode;
  }
  NumberFormat.LocaleNegativeMode = 3;
  EXPECT_EQ(NumToText(-7, 0, ofDisplay), u"7\u2212");
}

// In the rows, '-' shows a minus only for negatives and a space otherwise, while '+' always shows
// a sign. A '#' after the point turns a trailing zero into a space, a ',' with no digit before it
// becomes a space, other letters are dropped, and an empty mask gives empty text.
TEST_F(OutputFormat, NumToMaskFields) {
  ExpectRows({
      {"decimal mask", [] { return NumToMask(1234, u"##.##"); }, u"12.34"},
      {"zero before dot", [] { return NumToMask(5, u"##.##"); }, u"  .05"},
      {"hash right of dot", [] { return NumToMask(120, u"#.##"); }, u"1.2 "},
      {"thousands", [] { return NumToMask(1234567, u"#,###,###"); }, u"1,234,567"},
      {"thousands unused", [] { return NumToMask(12, u"#,###"); }, u"   12"},
      {"zero", [] { return NumToMask(0, u"###"); }, u"  0"},
      {"minus on positive", [] { return NumToMask(7, u"-00"); }, u" 07"},
      {"plus on negative", [] { return NumToMask(-7, u"+00"); }, u"-07"},
      {"others write nothing", [] { return NumToMask(42, u"x0y0 "); }, u"42 "},
      {"octal", [] { return WithBase(8, true, [] { return NumToMask(8, u"000"); }); }, u"010"},
      {"empty mask", [] { return NumToMask(5, u""); }, u""},
  });
}

// Values are printed without binary noise: the double 0.1 still gives "0.1", long double 1/3 gives
// 17 threes, 1e-20 and -0 give "0", and 1/7000 * 0.7 gives 0.0001, with the fraction grouped in
// threes.
TEST_F(OutputFormat, RealToTextIsExactAndDropsNoise) {
  ExpectRows({
      {"0.1L", [] { return RealToText(0.1L, ofIO); }, u"0.1"},
      {"double 0.1", [] { return RealToText(0.1, ofIO); }, u"0.1"},
      {"-2.5", [] { return RealToText(-2.5L, ofIO); }, u"-2.5"},
      {"fraction of 2^-3", [] { return RealToText(123456789.125L, ofGrouped); },
       u"123,456,789.125"},
      {"long double third", [] { return RealToText(1.0L / 3, ofIO); }, u"0.33333333333333333"},
      {"below the noise", [] { return RealToText(1e-20L, ofIO); }, u"0"},
      {"negative zero", [] { return RealToText(-0.0L, ofIO); }, u"0"},
      // Rounding leaves trailing zeros: they go without leaving a group separator.
      {"noise in a grouped fraction", [] { return RealToText(1 / 7000.0L * 0.7L, ofGrouped); },
       u"0.000,1"},
      {"display",
       [] {
         // The rows after this one use ofIO or ofGrouped and still expect ',' grouping, which
         // shows those forms ignore the locale separators changed here.
         NumberFormat.LocaleDecimalSeparator = u",";
         NumberFormat.LocaleThousandSeparator = u".";
         return RealToText(-1234.5L, ofDisplay);
       },
       u"-1.234,5"},
      {"hexadecimal", [] { return WithBase(16, false, [] { return RealToText(10.5L, ofIO); }); },
       u"A.8"},
      {"beyond 64 bits", [] { return RealToText(18446744073709551616.0L, ofGrouped); },
       u"18,446,744,073,709,551,616"},
      {"largest 64-bit", [] { return RealToText(9223372036854775807.0L, ofIO); },
       u"9223372036854775807"},
      {"beyond 64 bits negative", [] { return RealToText(-1e19L, ofIO); },
       u"-10000000000000000000"},
      {"nan", [] { return RealToText(NAN, ofIO); }, u"NaN"},
      {"infinity", [] { return RealToText(-INFINITY, ofIO); }, u"-INF"},
  });
}

// Rows keep about three significant digits. 10 KiB - 6 is 10234 bytes, or 9.994 KiB, which shows
// as "9.99 KiB", while 10239 bytes rounds to "10 KiB". A value just under the next unit stays in
// the lower unit, as "1024 MiB". From 100 of a unit no decimals are shown, so 150.5 KiB gives "151
// KiB".
TEST_F(OutputFormat, BytesToTextAtEveryRowBoundary) {
  const int64_t K = 1024, M = K * K, G = M * K, T = G * K, P = T * K, E = P * K;
  ExpectRows({
      {"10 KiB - 1", [=] { return BytesToText(10 * K - 1, ofIO); }, u"10 KiB"},
      {"10 KiB - 6", [=] { return BytesToText(10 * K - 6, ofIO); }, u"9.99 KiB"},
      {"100 KiB - 1", [=] { return BytesToText(100 * K - 1, ofIO); }, u"100 KiB"},
      {"100 KiB", [=] { return BytesToText(100 * K, ofIO); }, u"100 KiB"},
      {"150.5 KiB", [=] { return BytesToText(150 * K + 512, ofIO); }, u"151 KiB"},
      {"10 MiB - 1", [=] { return BytesToText(10 * M - 1, ofIO); }, u"10 MiB"},
      {"10 MiB", [=] { return BytesToText(10 * M, ofIO); }, u"10 MiB"},
      {"99.95 MiB", [=] { return BytesToText(100 * M - M / 20, ofIO); }, u"100 MiB"},
      {"100 MiB", [=] { return BytesToText(100 * M, ofIO); }, u"100 MiB"},
      {"1 GiB - 1", [=] { return BytesToText(G - 1, ofIO); }, u"1024 MiB"},
      {"1 GiB", [=] { return BytesToText(G, ofIO); }, u"1 GiB"},
      {"2.25 GiB", [=] { return BytesToText(2 * G + G / 4, ofIO); }, u"2.25 GiB"},
      {"12.3 GiB", [=] { return BytesToText(12 * G + 3 * G / 10, ofIO); }, u"12.3 GiB"},
      {"1 TiB - 1", [=] { return BytesToText(T - 1, ofIO); }, u"1024 GiB"},
      {"1 TiB", [=] { return BytesToText(T, ofIO); }, u"1 TiB"},
      {"500 TiB", [=] { return BytesToText(500 * T, ofGrouped); }, u"500 TiB"},
      {"1 PiB - 1", [=] { return BytesToText(P - 1, ofGrouped); }, u"1,024 TiB"},
      {"1 PiB", [=] { return BytesToText(P, ofIO); }, u"1 PiB"},
      {"99 PiB", [=] { return BytesToText(99 * P, ofIO); }, u"99 PiB"},
      {"1 EiB - 1", [=] { return BytesToText(E - 1, ofIO); }, u"1024 PiB"},
      {"1 EiB", [=] { return BytesToText(E, ofIO); }, u"1 EiB"},
      {"1.5 EiB", [=] { return BytesToText(E + E / 2, ofIO); }, u"1.5 EiB"},
      {"largest", [] { return BytesToText(INT64_MAX, ofIO); }, u"8 EiB"},
      {"smallest", [] { return BytesToText(INT64_MIN, ofIO); }, u"-8 EiB"},
      {"negative byte", [] { return BytesToText(-1, ofIO); }, u"-1 byte"},
      {"negative", [=] { return BytesToText(-1536, ofIO); }, u"-1.5 KiB"},
      {"display",
       [=] {
         // ofDisplay takes the locale decimal separator, giving "1,5".
         NumberFormat.LocaleDecimalSeparator = u",";
         return BytesToText(1536, ofDisplay);
       },
       u"1,5 KiB"},
  });
}

// tdSeconds moves to minutes from 60 s, tdOptionalHours leaves out zero hours, tdHours always
// shows them, and tdTwoDigitHours pads them to two digits. tdDays adds years of 365 days, weeks
// and days. A positive decimal count shows exactly that many digits of the milliseconds, and a
// count above 3 shows none. A negative count trims trailing zeros unless fixed is set. Fixed
// output pads the hours field with spaces.
TEST_F(OutputFormat, MsToTextInEveryMode) {
  const int64_t h = 3600000, day = 24 * h, year = 365 * day;
  ExpectRows({
      {"seconds, no fraction", [] { return MsToText(7000, tdSeconds, 0, false, ofIO); }, u"7"},
      {"seconds 0", [] { return MsToText(0, tdSeconds, 0, false, ofIO); }, u"0"},
      {"seconds with 1", [] { return MsToText(7250, tdSeconds, 1, false, ofIO); }, u"7.2"},
      {"seconds with -1, no tenth", [] { return MsToText(7050, tdSeconds, -1, false, ofIO); },
       u"7"},
      {"seconds with -2", [] { return MsToText(7250, tdSeconds, -2, false, ofIO); }, u"7.25"},
      {"seconds with -2 trimmed", [] { return MsToText(7200, tdSeconds, -2, false, ofIO); },
       u"7.2"},
      {"seconds with -2 fixed", [] { return MsToText(7200, tdSeconds, -2, true, ofIO); }, u"7.20"},
      {"seconds with 3", [] { return MsToText(7005, tdSeconds, 3, false, ofIO); }, u"7.005"},
      {"seconds with 4: nothing", [] { return MsToText(7005, tdSeconds, 4, false, ofIO); }, u"7"},
      {"optional hours, none", [] { return MsToText(61000, tdOptionalHours, 0, false, ofIO); },
       u"1:01"},
      {"optional hours, fixed, 5 h",
       [=] { return MsToText(5 * h + 61000, tdOptionalHours, 0, true, ofIO); }, u" 5:01:01"},
      {"optional hours, 123 h", [=] { return MsToText(123 * h, tdOptionalHours, 0, false, ofIO); },
       u"123:00:00"},
      {"hours, none", [] { return MsToText(61000, tdHours, 0, false, ofIO); }, u"0:01:01"},
      {"hours, fixed", [] { return MsToText(61000, tdHours, 0, true, ofIO); }, u" 0:01:01"},
      {"hours, 42", [=] { return MsToText(42 * h, tdHours, 0, false, ofIO); }, u"42:00:00"},
      {"two-digit hours, 100", [=] { return MsToText(100 * h, tdTwoDigitHours, 0, false, ofIO); },
       u"100:00:00"},
      {"two-digit hours, fraction", [] { return MsToText(1234, tdTwoDigitHours, 3, false, ofIO); },
       u"00:00:01.234"},
      {"saturated", [] { return MsToText(4294967295000LL, tdHours, 3, false, ofIO); },
       u"999:59:59.999"},
      {"negative hours", [=] { return MsToText(-2 * h, tdHours, 0, false, ofIO); }, u"-2:00:00"},
      {"days, plural",
       [=] {
         // Plural words are used for counts above one, and with -3 the single millisecond is kept
         // as ".001".
         return MsToText(2 * year + 3 * 7 * day + 2 * day + 5 * h + 1, tdDays, -3, false, ofIO);
       },
       u"2 years; 3 weeks; 2 days; 5:00:00.001"},
      {"days, below a day", [=] { return MsToText(h, tdDays, 0, false, ofIO); }, u"1:00:00"},
      {"days, smallest", [] { return MsToText(INT64_MIN, tdDays, 0, false, ofIO); },
       u"-292471208 years; 35 weeks; 2 days; 7:12:55"},
      {"display separators",
       [=] {
         // ofDisplay uses the locale list separator with no space after it, where ofIO writes ";
         // ".
         NumberFormat.LocaleTimeSeparator = u".";
         NumberFormat.LocaleDecimalSeparator = u",";
         NumberFormat.LocaleListSeparator = u";";
         return MsToText(day + 61500, tdDays, 1, false, ofDisplay);
       },
       u"1 day;0.01.01,5"},
  });
}

TEST_F(OutputFormat, DurationWordsAreTranslated) {
  // The hook is given each unit word, and words it returns unchanged stay in English. TearDown
  // clears it.
  UtilPorts.TranslateHook = [](const std::u16string& Text) -> std::u16string {
    if (Text == u"days") return u"Tage";
    if (Text == u"week") return u"Woche";
    return Text;
  };
  // Nine days is one week and two days, so only "week" and "days" reach the hook.
  EXPECT_EQ(MsToText(9 * 86400000LL, tdDays, 0, false, ofIO), u"1 Woche; 2 Tage; 0:00:00");
}

// Day 0 gives an empty date and day 1 is 1899-12-31. For -1.25 the date part is day -1 and the
// fraction .25 gives 06:00. Values outside the calendar, and NaN, give "unknown".
TEST_F(OutputFormat, DatesAndTimes) {
  const TDateTime stamp = Stamp(2024, 3, 5, 14, 7, 9, 250);
  ExpectRows({
      {"date io", [=] { return DateToText(stamp, ofIO); }, u"2024-03-05"},
      {"date 0", [] { return DateToText(0, ofIO); }, u""},
      {"date 1", [] { return DateToText(1, ofGrouped); }, u"1899-12-31"},
      {"date before 1899-12-30", [] { return DateToText(-1.25, ofIO); }, u"1899-12-29"},
      {"date outside the calendar", [] { return DateToText(1e7, ofIO); }, u"unknown"},
      {"date nan", [] { return DateToText(NAN, ofIO); }, u"unknown"},
      {"date display", [=] { return DateToText(stamp, ofDisplay); }, u"05.03.2024"},
      {"date display outside", [] { return DateToText(-1e6, ofDisplay); }, u"unknown"},
      {"time with date part", [=] { return TimeToText(stamp, 0, ofIO); }, u"14:07:09"},
      {"time decimals", [=] { return TimeToText(stamp, 2, ofIO); }, u"14:07:09.25"},
      {"time of a negative value", [] { return TimeToText(-1.25, 0, ofIO); }, u"06:00:00"},
      {"time display", [=] { return TimeToText(stamp, 3, ofDisplay); }, u"14.07.09"},
      {"date-time display", [=] { return DateTimeToText(stamp, 3, ofDisplay); },
       u"05.03.2024 14.07.09"},
      {"date-time display midnight",
       [] { return DateTimeToText(EncodeDate(2024, 3, 5), 0, ofDisplay); }, u"05.03.2024"},
      {"date-time display 0", [] { return DateTimeToText(0, 0, ofDisplay); }, u""},
      {"date-time display outside", [] { return DateTimeToText(3e6, 0, ofDisplay); }, u"unknown"},
      {"date-time of a time only", [] { return DateTimeToText(0.5, 0, ofIO); }, u" 12:00:00"},
      {"date-time rounds into the next day",
       [] {
         // The value is 0.4 ms short of midnight after 2024-02-29, and rounding to milliseconds
         // carries it into March 1.
         return DateTimeToText(EncodeDate(2024, 2, 29) + (MsPerDay - 0.4) / MsPerDay, 3, ofIO);
       },
       u"2024-03-01 00:00:00.000"},
      {"date-time negative", [] { return DateTimeToText(-1.25, 0, ofIO); }, u"1899-12-29 06:00:00"},
      {"date-time first day", [] { return DateTimeToText(EncodeDate(1, 1, 1), 0, ofIO); },
       u"0001-01-01 00:00:00"},
  });
}

TEST_F(OutputFormat, DigitsInBase) {
  EXPECT_EQ(DigitsInBase(0), u"0");
  EXPECT_EQ(DigitsInBase(UINT64_MAX), u"18446744073709551615");
  // 35 * 36 + 10 = 1270, which is Z then A in base 36.
  EXPECT_EQ(WithBase(36, true, [] { return DigitsInBase(35 * 36 + 10); }), u"ZA");
  EXPECT_EQ(WithBase(16, true, [] { return DigitsInBase(UINT64_MAX); }), u"FFFFFFFFFFFFFFFF");
  // A base outside 2..36 is taken as 10 instead of dividing by zero.
  EXPECT_EQ(WithBase(0, true, [] { return DigitsInBase(42); }), u"42");
  // NumToText goes through the same fallback, so base 1 also prints decimal.
  EXPECT_EQ(WithBase(1, true, [] { return NumToText(42, 0, ofIO); }), u"42");
}

// ofGrouped always adds a plain "-". ofDisplay with mode 0 wraps the text in parentheses, keeping
// the sign already there.
TEST_F(OutputFormat, ApplyNegativeSignOutsideTheLocaleForm) {
  std::u16string s = u"12";
  NumberFormat.LocaleNegativeMode = 0;
  ApplyNegativeSign(s, ofGrouped);
  EXPECT_EQ(s, u"-12");
  ApplyNegativeSign(s, ofDisplay);
  EXPECT_EQ(s, u"(-12)");
}

// POSIX grouping bytes become "n;m;0" text, and a repeated last group collapses into the closing
// ";0". The value 127 (CHAR_MAX) means no further grouping, so no ";0" follows. Empty and null
// give "0".
TEST(LocaleFormats, GroupingTexts) {
  const std::pair<const char*, const char16_t*> posix[] = {{"", u"0"},       {"\3", u"3;0"},
                                                           {"\3\3", u"3;0"}, {"\3\2", u"3;2;0"},
                                                           {"\3\x7f", u"3"}, {"\4\3\3", u"4;3;0"}};
  for (auto [g, text] : posix) EXPECT_EQ(LocaleGroupingText(g), text);
  EXPECT_EQ(LocaleGroupingText(nullptr), u"0");

  struct Case {
    const char16_t* Text;
    int32_t G1, G2;
  };
  // Per the table, an empty or unreadable first field gives 3, an unreadable second field gives 0,
  // and fields after the second are ignored.
  const Case cases[] = {{u"3;0", 3, 0}, {u"3;2;0", 3, 2}, {u"0", 0, 0}, {u"3", 3, 0},
                        {u"x;y", 3, 0}, {u";4", 3, 4},    {u"", 3, 0},  {u"2;x;5", 2, 0}};
  for (const Case& c : cases) {
    // Preset to -1 to show that both outputs are always written.
    int32_t g1 = -1, g2 = -1;
    ParseLocaleGrouping(c.Text, g1, g2);
    EXPECT_EQ(g1, c.G1) << ToUtf8(c.Text);
    EXPECT_EQ(g2, c.G2) << ToUtf8(c.Text);
  }
}

// Reads the locale named by LC_ALL, restoring the environment and the
// variables afterwards.
class LocaleRead : public OutputFormat {
protected:
  void Read(const char* Name) {
    // The old value is copied before setenv, since setenv may invalidate the pointer getenv
    // returned.
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", Name, 1);
    ReadLocaleFormats();
    if (old)
      setenv("LC_ALL", saved.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  void TearDown() override {
    // Rereads the locale after Read restored the environment, then the base TearDown and the
    // TRestore members reset the fields.
    ReadLocaleFormats();
    OutputFormat::TearDown();
  }
};

// With an unknown locale the fallbacks are no grouping, leading-zero mode 2 and list separator
// ";", and display dates take the year-first form.
TEST_F(LocaleRead, UnreadableLocaleTakesTheFallbacks) {
  Read("xx_NOWHERE.UTF-8");
  EXPECT_EQ(NumberFormat.LocaleDecimalSeparator, u".");
  EXPECT_EQ(NumberFormat.LocaleThousandSeparator, u",");
  EXPECT_EQ(NumberFormat.LocaleGroup1, 0);
  EXPECT_EQ(NumberFormat.LocaleGroup2, 0);
  EXPECT_EQ(NumberFormat.LocaleNegativeSign, u"-");
  EXPECT_EQ(NumberFormat.LocaleNegativeMode, 1);
  EXPECT_EQ(NumberFormat.LocaleLeadingZero, 2);
  EXPECT_EQ(NumberFormat.LocaleListSeparator, u";");
  EXPECT_EQ(NumberFormat.LocaleTimeSeparator, u":");
  EXPECT_EQ(DateTimeToText(Stamp(2024, 3, 5, 14, 7, 9, 0), 0, ofDisplay), u"2024-03-05 14:07:09");
}

// The C locale has no thousand separator and no grouping, and its display date is
// month/day/two-digit year.
TEST_F(LocaleRead, TheCLocale) {
  Read("C");
  EXPECT_EQ(NumberFormat.LocaleDecimalSeparator, u".");
  EXPECT_EQ(NumberFormat.LocaleThousandSeparator, u"");
  EXPECT_EQ(NumberFormat.LocaleGroup1, 0);
  EXPECT_EQ(NumberFormat.LocaleLeadingZero, 1);
  EXPECT_EQ(NumberFormat.LocaleListSeparator, u",");
  EXPECT_EQ(NumberFormat.LocaleTimeSeparator, u":");
  EXPECT_EQ(NumToText(-1234567, 2, ofDisplay), u"-12345.67");
  EXPECT_EQ(DateTimeToText(Stamp(2024, 3, 5, 14, 7, 9, 0), 0, ofDisplay), u"03/05/24 14:07:09");
}
