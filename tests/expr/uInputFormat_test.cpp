/*
 * Tests the converters from typed text to values. ifDisplay reads with the locale separators and
 * formats in NumberFormat, ifIO with fixed separators and forms. Numeric converters multiply the
 * typed value by a denominator, clamp it to Min..Max, fall back to Def and write messages to the
 * given list. Date and time converters in ifIO report through the error hook, while display forms
 * throw EConvertError. ErrorHookFixture swaps ExpressionState.ErrorMsgHook for a recorder and
 * restores it, and each test restores any NumberFormat fields it changes.
 */
#include "expr/uInputFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "ExprTestUtil.h"
#include "expr/uOutputFormat.h"

using namespace lentiva;
using lentiva::test::Texts;

namespace {

// The end-of-reading message for text left over after the value.
const std::u16string Unread = u"Line too long, unused chars";

// Adds one message list that the tests' conversions share; it is cleared between cases where
// messages are compared.
struct InputFormat : lentiva::test::ErrorHookFixture {
  TParserMessages list;
};

} // namespace

// The main window reads per mille values typed as per cent with one decimal.
TEST_F(InputFormat, PerCentIntoPerMille) {
  struct Case {
    std::u16string_view Text;
    uint32_t Value;
    std::vector<std::u16string> Messages;
  };
  // Min 0, Def 500 and Max 1000 are per mille with denominator 10. The typed per cent is
  // multiplied by 10 and rounded, so 33.33 gives 333 and 33.35 gives 334. The message states the
  // bounds in per cent, 0..100.
  const Case cases[] = {
      {u"50", 500, {}},    {u"33.33", 333, {}},
      {u"33.35", 334, {}}, {u"150", 1000, {u"Value 150 out of range 0..100"}},
      {u"", 500, {}},      {u"50x", 500, {Unread}},
      {u"MAX", 1000, {}},  {u"min", 0, {}},
      {u"100/3", 333, {}},
  };
  for (const Case& c : cases) {
    list.Clear();
    EXPECT_EQ(TextToUInt(c.Text, ifDisplay, 0, 500, 1000, 10, &list), c.Value)
        << std::string(c.Text.begin(), c.Text.end());
    EXPECT_EQ(Texts(list), c.Messages) << std::string(c.Text.begin(), c.Text.end());
  }
}

TEST_F(InputFormat, SecondsIntoMillisecondsAndThreadCounts) {
  EXPECT_EQ(TextToMs(u"2", 0, 0, 60000, ifIO, &list), 2000u);
  EXPECT_EQ(TextToMs(u"1.5", 0, 0, 60000, ifIO, &list), 1500u);
  EXPECT_EQ(TextToMs(u"0:45", 0, 0, 60000, ifIO, &list), 45000u);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(TextToMs(u"1 x", 0, 0, 60000, ifIO, &list), 1000u);
  // The trailing x is reported twice in the list, while the value 1 s is still read.
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{Unread, Unread}));
  EXPECT_EQ(TextToMs(u"oops", 0, 7, 60000, ifIO, nullptr), 0u); // messages dropped

  list.Clear();
  // With denominator 1, TextToInt accepts the same expressions, hexadecimal included, and raises 0
  // to the minimum 1 with a message.
  EXPECT_EQ(TextToInt(u"MAX", ifDisplay, 1, 1, 64, 1, &list), 64);
  EXPECT_EQ(TextToInt(u"2*4", ifDisplay, 1, 1, 64, 1, &list), 8);
  EXPECT_EQ(TextToInt(u"$10", ifDisplay, 1, 1, 64, 1, &list), 16);
  EXPECT_EQ(TextToInt(u"0", ifDisplay, 1, 1, 64, 1, &list), 1);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Value 0 out of range 1..64"});
}

TEST_F(InputFormat, IntegerWidthsAndDenominators) {
  // TextToByte bounds the result to 0..255 and gives the default 7 for an empty text.
  EXPECT_EQ(TextToByte(u"300", ifIO, 7, &list), 255);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Value 300 out of range 0..255"});
  EXPECT_EQ(TextToByte(u"", ifIO, 7, &list), 7);
  // -1.5 times the denominator 10 is -15.
  EXPECT_EQ(TextToInt(u"-1.5", ifIO, -100, 0, 100, 10, &list), -15);
  EXPECT_EQ(TextToInt(u"4", ifIO, 0, 0, 100, 0, &list), 4); // no division by zero
  // TextToInt64 takes its list before the bounds. 9E15 times 1000 is 9E18, still below INT64_MAX,
  // and max gives INT64_MAX exactly; TextToUInt reaches the full 32-bit maximum.
  EXPECT_EQ(TextToInt64(u"9E15", ifIO, &list, 0, 0, INT64_MAX, 1000), 9000000000000000000LL);
  EXPECT_EQ(TextToInt64(u"max", ifIO, &list, INT64_MIN, 0, INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(TextToUInt(u"4294967295", ifIO, 0, 0, 4294967295u, 1, &list), 4294967295u);
}

TEST_F(InputFormat, RealWithoutAListRaisesAllMessages) {
  try {
    // Without a list, the reading's messages are thrown as an EConvertError whose text is the
    // formatted list.
    TextToReal(u"abc", ifIO, nullptr, 0, 1, 10);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Text, u"[Error] (1, 1..4): Undeclared identifier 'abc'");
  }
  // The end-of-reading checks do not reach a list of its own.
  EXPECT_EQ(TextToReal(u"5 ", ifIO, nullptr, 0, 1, 10), 5);
  // A floating-point fault is one more message.
  EXPECT_EQ(TextToReal(u"ln(0)", ifIO, &list, 0, 1, 10), 1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(TextToReal(u"0/0", ifIO, nullptr, 0, 1, 10), EConvertError);
  // With a list, 0/0 is one more message and TextToUInt gives its default 500.
  EXPECT_EQ(TextToUInt(u"0/0", ifIO, 0, 500, 1000, 10, &list), 500u);
}

TEST_F(InputFormat, DisplayFormUsesTheLocaleSeparators) {
  const std::u16string decimal = NumberFormat.LocaleDecimalSeparator,
                       thousand = NumberFormat.LocaleThousandSeparator;
  NumberFormat.LocaleDecimalSeparator = u",";
  NumberFormat.LocaleThousandSeparator = u".";
  // The display form uses the locale's comma and point, while ifIO keeps the point and comma, so
  // both texts give 1234.5. The range message prints the value back with the locale comma.
  EXPECT_EQ(TextToReal(u"1.234,5", ifDisplay, &list, 0, 0, 1e6L), 1234.5L);
  EXPECT_EQ(TextToReal(u"1,234.5", ifIO, &list, 0, 0, 1e6L), 1234.5L);
  EXPECT_EQ(TextToReal(u"-3", ifDisplay, &list, 0, 0, 10), 0);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Value -3 out of range 0..10"});
  list.Clear();
  EXPECT_EQ(TextToReal(u"-0,5", ifDisplay, &list, 0, 0, 10), 0);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Value -0,5 out of range 0..10"});
  NumberFormat.LocaleDecimalSeparator = decimal;
  NumberFormat.LocaleThousandSeparator = thousand;
}

TEST_F(InputFormat, MachineDates) {
  const struct {
    std::u16string_view Text;
    TDateTime Value;
  } cases[] = {
      {u"5.3.2024", EncodeDate(2024, 3, 5)},
      {u"2024-03-05", EncodeDate(2024, 3, 5)},
      {u"3/5/2024", EncodeDate(2024, 3, 5)},
      {u"2024:03:05", EncodeDate(2024, 3, 5)},
      {u"990305", EncodeDate(1999, 3, 5)},
      {u"240305", EncodeDate(2024, 3, 5)},
      {u"20240305", EncodeDate(2024, 3, 5)},
      {u"2024-53-05", EncodeDate(2024, 3, 5)},
      {u" 2024 - 3 - 5", EncodeDate(2024, 3, 5)},
      {u"", 0},
      {u"12345", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextToDate(c.Text, ifIO), c.Value) << std::string(c.Text.begin(), c.Text.end());
  EXPECT_EQ(LastError, u"");

  // An impossible day gives 0 and goes to the error hook, with the text as the parameter for %1.
  EXPECT_EQ(TextToDate(u"2024-02-30", ifIO), 0);
  EXPECT_EQ(LastError, u"Invalid date %1.");
  EXPECT_EQ(LastParams, std::vector<std::u16string>{u"2024-02-30"});
}

TEST_F(InputFormat, MachineTimes) {
  const struct {
    std::u16string_view Text;
    int64_t Ms;
  } cases[] = {{u"0:30", 30000},
               {u"90", 90000},
               {u"1:02:03.5", 3723500},
               {u"1:02:03,25", 3723250},
               {u"", 0},
               {u"12:00:00", 43200000},
               {u"1.", 1000},
               {u"99999999999", 999999000}};
  for (const auto& c : cases)
    EXPECT_EQ(TextToTimeMs(c.Text, ifIO), c.Ms) << std::string(c.Text.begin(), c.Text.end());
  // TextToTime gives a fraction of a day, so noon is 0.5. TextToDateTime accepts a trailing line
  // break and also a date alone.
  EXPECT_DOUBLE_EQ(TextToTime(u"12:00:00", ifIO), 0.5);
  EXPECT_DOUBLE_EQ(TextToDateTime(u"2024-03-05 06:00:00\r\n", ifIO), EncodeDate(2024, 3, 5) + 0.25);
  EXPECT_DOUBLE_EQ(TextToDateTime(u"2024-03-05", ifIO), EncodeDate(2024, 3, 5));
}

TEST_F(InputFormat, LocaleDatesAndTimes) {
  const std::string date = NumberFormat.LocaleShortDateFormat,
                    time = NumberFormat.LocaleLongTimeFormat;
  // The display forms follow these strftime-style patterns. A text that does not fit the pattern
  // throws EConvertError instead of going to the hook, as do an impossible date, a word, and a
  // valid date followed by a NUL.
  NumberFormat.LocaleShortDateFormat = "%d.%m.%Y";
  NumberFormat.LocaleLongTimeFormat = "%H:%M:%S";
  EXPECT_EQ(TextToDate(u"05.03.2024", ifDisplay), EncodeDate(2024, 3, 5));
  EXPECT_EQ(TextToTimeMs(u"01:02:03", ifDisplay), 3723000);
  EXPECT_DOUBLE_EQ(TextToDateTime(u"05.03.2024 12:00:00", ifDisplay), EncodeDate(2024, 3, 5) + 0.5);
  EXPECT_DOUBLE_EQ(TextToDateTime(u"05.03.2024", ifDisplay), EncodeDate(2024, 3, 5));
  EXPECT_THROW(TextToDate(u"2024-03-05", ifDisplay), EConvertError);
  EXPECT_THROW(TextToDate(u"31.02.2024", ifDisplay), EConvertError);
  EXPECT_THROW(TextToTime(u"noon", ifDisplay), EConvertError);
  EXPECT_THROW(TextToDate(std::u16string(u"05.03.2024\0x", 12), ifDisplay), EConvertError);
  NumberFormat.LocaleShortDateFormat = date;
  NumberFormat.LocaleLongTimeFormat = time;
}

TEST_F(InputFormat, DecimalFractionsAreRoundedOnce) {
  // Up to 19 significant digits the typed value must be the nearest real, the
  // same as the C library's correctly rounded reading.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    // Each text has 1 to 19 digits; the point goes before the digit at position point and is left
    // out when point equals digits, and a point at the start gets a leading 0.
    const int digits = 1 + int(random() % 19);
    const int point = int(random() % (digits + 1));
    std::string text;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += d == 0 ? "0." : ".";
      text += char('0' + random() % 10);
    }
    const long double expected = std::strtold(text.c_str(), nullptr);
    const long double got =
        TextToReal(std::u16string(text.begin(), text.end()), ifIO, &list, 0, 0, 1e30L);
    // ASSERT_EQ stops at the first mismatch, so one failing text is reported rather than hundreds.
    ASSERT_EQ(got, expected) << text;
  }
  // 0.328125 is 21/64, exact in binary, so the reading must equal it with no rounding at all.
  EXPECT_EQ(TextToReal(u"0.328125", ifIO, &list, 0, 0, 1), 0.328125L);
  EXPECT_EQ(list.Count(), 0);
}
