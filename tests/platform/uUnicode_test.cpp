/*
 * Checks UTF-16 and UTF-8 conversion: a round trip that includes a surrogate pair, and broken
 * input such as a lone surrogate, a truncated sequence or an overlong form becoming U+FFFD.
 * FromAnsi keeps valid UTF-8 and reads other bytes as Windows-1252.
 */
#include "platform/uUnicode.h"

#include <gtest/gtest.h>

using namespace lentiva;

TEST(Unicode, RoundTripAndRepair) {
  const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");   // lone surrogate
  EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");         // truncated
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));        // encoded surrogate
  EXPECT_TRUE(IsValidUtf8("plain \xE2\x82\xAC"));
}

TEST(Unicode, AnsiIsUtf8OrWindows1252) {
  EXPECT_EQ(FromAnsi("caf\xC3\xA9"), u"caf\u00e9");
  EXPECT_EQ(FromAnsi("caf\xE9 \x80"), u"caf\u00e9 \u20ac");
}
