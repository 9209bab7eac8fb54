/*
 * Checks IOBytesText and IOInt64Text, which write byte counts with binary units and whole numbers
 * as text, and checks that both agree with Int64ToText and BytesToText in the ofIO form.
 */
#include "util/uIOText.h"

#include <gtest/gtest.h>

#include <climits>

#include "expr/uOutputFormat.h"

namespace lentiva {
namespace {

TEST(IOText, SizesAndNumbers) {
  const struct {
    int64_t Value;
    const char16_t* Bytes;
  } cases[] = {
      {0, u"0 bytes"},        {1, u"1 byte"},         {-1, u"-1 byte"},      {1023, u"1023 bytes"},
      {1024, u"1 KiB"},       {1536, u"1.5 KiB"},     {1075, u"1.05 KiB"},   {10240, u"10 KiB"},
      {102400, u"100 KiB"},   {1048064, u"1024 KiB"}, {5LL << 40, u"5 TiB"}, {INT64_MAX, u"8 EiB"},
      {INT64_MIN, u"-8 EiB"},
  };
  // Units step by 1024 and show at most two decimals: 1075 / 1024 = 1.0498 shows as 1.05, and
  // 1048064 is 1023.5 KiB, written as 1024 KiB without moving up to MiB.
  for (const auto& c : cases) EXPECT_EQ(IOBytesText(c.Value), c.Bytes) << c.Value;
  EXPECT_EQ(IOInt64Text(0), u"0");
  EXPECT_EQ(IOInt64Text(-1234567), u"-1234567");
  // The two extreme values give OutOfRangeText instead of digits.
  EXPECT_EQ(IOInt64Text(INT64_MAX), OutOfRangeText);
  EXPECT_EQ(IOInt64Text(INT64_MIN), OutOfRangeText);
}

// The log and the messages of the lower folders write what the number
// formatting writes for files.
TEST(IOText, SameAsTheMachineFormOfTheNumberFormatting) {
  for (int64_t v :
       {int64_t(0), int64_t(7), int64_t(-1), int64_t(999), int64_t(1024), int64_t(1 << 20) + 1,
        int64_t(123456789012), INT64_MAX - 1, INT64_MIN + 1, INT64_MAX, INT64_MIN}) {
    EXPECT_EQ(IOInt64Text(v), Int64ToText(v, ofIO)) << v;
    EXPECT_EQ(IOBytesText(v), BytesToText(v, ofIO)) << v;
  }
  // Powers of two up to 2^62, the value just below each and 1.5 times each, so every unit boundary
  // is compared.
  for (int shift = 0; shift < 63; ++shift)
    for (int64_t v :
         {(int64_t(1) << shift) - 1, int64_t(1) << shift, 3 * (int64_t(1) << shift) / 2})
      EXPECT_EQ(IOBytesText(v), BytesToText(v, ofIO)) << v;
}

} // namespace
} // namespace lentiva
