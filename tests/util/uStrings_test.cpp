/*
 * Pins the behaviour of the string helpers, which count positions from 1. Two readers take a field
 * and move a cursor past its delimiter, and a signed 64-bit reader saturates. There is also a
 * search that runs either way, some small text edits, character access that checks its bounds, and
 * a 32-bit polynomial hash. Each test feeds fixed inputs and checks the result, and for the
 * readers also where the cursor ends.
 */
#include "util/uStrings.h"

#include <gtest/gtest.h>

using namespace lentiva;

// ReadToChar returns the text before the delimiter and leaves pos one past it: reading "a b" from
// 1 gives "a" with pos 3, then "b" with pos 5, one past the end.
TEST(Strings, ReadToCharWalksFields) {
  const std::u16string text = u"a b";
  int32_t pos = 1;
  EXPECT_EQ(ReadToChar(text, pos, u' '), u"a");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(ReadToChar(text, pos, u' '), u"b");
  EXPECT_EQ(pos, 5);
  // Past the end it stays empty and does not move back.
  EXPECT_EQ(ReadToChar(text, pos, u' '), u"");
  EXPECT_EQ(pos, 5);
  pos = 1;
  // A delimiter at the cursor gives an empty field but is still stepped over, so pos goes from 1
  // to 2.
  EXPECT_EQ(ReadToChar(u";x", pos, u';'), u"");
  EXPECT_EQ(pos, 2);
}

// CR LF, a lone LF and a lone CR each end one line, and the pair counts as a single end, so four
// lines come out and pos stops one past the last character.
TEST(Strings, ReadToNewLineTakesEveryLineEnd) {
  const std::u16string text = u"one\r\ntwo\nthree\rfour";
  int32_t pos = 1;
  std::u16string lines;
  while (pos <= int32_t(text.size())) lines += ReadToNewLine(text, pos) + u"|";
  EXPECT_EQ(lines, u"one|two|three|four|");
  EXPECT_EQ(pos, int32_t(text.size()) + 1);
  pos = 1;
  EXPECT_EQ(ReadToNewLine(u"\n\n", pos), u"");
  EXPECT_EQ(pos, 2);
}

// Blanks and tabs are skipped, then a run of signs (an even count of minus signs gives a positive
// value), then digits. pos stops at the first character not taken, as at the 'x' in position 6.
TEST(Strings, ReadInt64) {
  struct Case {
    const char16_t* Text;
    int64_t Value;
    int32_t PosAfter;
  };
  const Case cases[] = {
      {u"  \t42x", 42, 6},
      {u"-+-7", 7, 5},
      {u"--", 0, 3},
      {u"", 0, 1},
      {u" -", 0, 3},
      {u"9223372036854775807", INT64_MAX, 20},
      {u"-9223372036854775808", INT64_MIN, 21},
      {u"99999999999999999999", INT64_MAX, 21}, // saturates instead of wrapping
      {u"-99999999999999999999", INT64_MIN, 22},
  };
  for (const Case& c : cases) {
    int32_t pos = 1;
    EXPECT_EQ(ReadInt64(c.Text, pos), c.Value) << std::string(c.Text, c.Text + 3);
    EXPECT_EQ(pos, c.PosAfter);
  }
  // Reading starts at pos, so whatever comes before it is never looked at.
  int32_t pos = 3;
  EXPECT_EQ(ReadInt64(u"a;12", pos), 12);
}

// A search runs forward when the start is below the end and backward otherwise, and returns the
// 1-based match start or 0. Bounds are clamped to valid starts, so -5 becomes 1.
TEST(Strings, PosDirectedSearchesBothWays) {
  const std::u16string text = u"abcabcab"; // "ab" at 1, 4 and 7
  EXPECT_EQ(PosDirected(u"ab", text, 1, 8), 1);
  EXPECT_EQ(PosDirected(u"ab", text, 2, 8), 4);
  EXPECT_EQ(PosDirected(u"ab", text, 8, 1), 7); // 8 clamps to the last start, 7
  EXPECT_EQ(PosDirected(u"ab", text, 6, 1), 4);
  // No match starts at 5 or 6, so the result is 0.
  EXPECT_EQ(PosDirected(u"ab", text, 5, 6), 0);
  EXPECT_EQ(PosDirected(u"ab", text, -5, 0), 1);
  EXPECT_EQ(PosDirected(u"", text, 1, 8), 0);
  EXPECT_EQ(PosDirected(u"abcabcabc", text, 1, 8), 0);
  EXPECT_EQ(PosDirected(u"x", u"", 1, 1), 0);
}

// RemoveQuotes strips a leading and a trailing quote independently. DelTrailingDigits drops an
// underscore only when digits follow it. ValidIdentifier keeps ASCII letters, digits and
// underscore, and puts N in front when the result is empty or starts with a digit.
TEST(Strings, TextEdits) {
  struct Case {
    std::u16string (*Fn)(std::u16string_view);
    const char16_t* In;
    const char16_t* Out;
  };
  const Case cases[] = {
      {AddQuotes, u"", u"\"\""},
      {AddQuotes, u"a b", u"\"a b\""},
      {RemoveQuotes, u"\"a\"", u"a"},
      {RemoveQuotes, u"\"a", u"a"},
      {RemoveQuotes, u"a\"", u"a"},
      {RemoveQuotes, u"\"", u""},
      {RemoveQuotes, u"\"\"\"", u"\""},
      {TrimBlanks, u"\t\r\n\v x y ", u"x y"},
      {TrimBlanks, u"\f x", u"\f x"}, // form feed is not in the set
      {TrimBlanks, u"   ", u""},
      {DelTrailingDigits, u"Edit_12", u"Edit"},
      {DelTrailingDigits, u"Label3", u"Label"},
      {DelTrailingDigits, u"Name_", u"Name_"},
      {DelTrailingDigits, u"123", u""},
      {DelTrailingDigits, u"a1b", u"a1b"},
      {AddPathDelimiter, u"", u""},
      {AddPathDelimiter, u"/tmp", u"/tmp/"},
      {AddPathDelimiter, u"/tmp/", u"/tmp/"},
      {ValidIdentifier, u"9lives", u"N9lives"},
      {ValidIdentifier, u"", u"N"},
      {ValidIdentifier, u"a-b c_1", u"abc_1"},
      {ValidIdentifier, u"_x", u"_x"},
      {ValidIdentifier, u"\u00e9t\u00e9", u"t"},
      {ValidIdentifier, u"-!", u"N"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Fn(c.In), c.Out);
  // The explicit length 3 keeps the embedded NULs, which TrimBlanks treats as blanks.
  EXPECT_EQ(TrimBlanks(std::u16string(u"\0x\0", 3)), u"x");
  EXPECT_EQ(DelChars(u"a,b,,c", u','), u"abc");
  // The first argument is the prefix, compared with case kept; an empty prefix matches anything.
  EXPECT_TRUE(StartStr(u"", u"x"));
  EXPECT_TRUE(StartStr(u"ab", u"abc"));
  EXPECT_FALSE(StartStr(u"abc", u"ab"));
  EXPECT_FALSE(StartStr(u"A", u"abc"));
}

// CharAt counts from 1, and every out-of-range or empty access returns 0.
TEST(Strings, CharacterAccess) {
  EXPECT_EQ(FirstChar(u""), 0);
  EXPECT_EQ(LastChar(u""), 0);
  EXPECT_EQ(FirstChar(u"xy"), u'x');
  EXPECT_EQ(LastChar(u"xy"), u'y');
  EXPECT_EQ(CharAt(u"xy", 1), u'x');
  EXPECT_EQ(CharAt(u"xy", 2), u'y');
  EXPECT_EQ(CharAt(u"xy", 0), 0);
  EXPECT_EQ(CharAt(u"xy", 3), 0);
}

TEST(Strings, StringHashWrapsAt32Bits) {
  EXPECT_EQ(StringHash(u""), 0u);
  // h = h*31 + c, so "ab" gives 97*31 + 98 = 3105.
  EXPECT_EQ(StringHash(u"ab"), 97u * 31 + 98);
  uint32_t h = 0;
  const std::u16string long_text(40, u'\uffff');
  // The reference is computed in 64 bits and then truncated, so it wraps the same way 40 code
  // units of U+FFFF make the 32-bit hash wrap.
  for (char16_t c : long_text) h = uint32_t(uint64_t(h) * 31 + c);
  EXPECT_EQ(StringHash(long_text), h);
}
