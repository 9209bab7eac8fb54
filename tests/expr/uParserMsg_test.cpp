/*
 * Checks how TParserMessages stores entries, formats them as text and hands them to the error
 * hook. Add takes the file-name index, the zero-based line, the start and end columns, the text
 * and the level, as the Get checks show. ToString and ToStrings turn the line and both columns
 * one-based. ShowAndClear reports the formatted list through the hook once and then empties it.
 */
#include "expr/uParserMsg.h"

#include <gtest/gtest.h>

#include "ExprTestUtil.h"
#include "expr/uOutputFormat.h"
#include "support/Restore.h"

using namespace lentiva;

using lentiva::test::ErrorHookFixture;

TEST(ParserMessages, MessageTextCarriesLevelAndOneBasedPositions) {
  TParserMessages list;
  list.Add(0, 0, 4, 6, u"T", mlWarning);
  list.Add(2, 9, 0, 0, u"second", mlFatalError);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0).X0, 4u);
  EXPECT_EQ(list.Get(1).FileNameIndex, 2u);
  // Entries are joined by CRLF, with none after the last one.
  EXPECT_EQ(list.ToString(), u"[Warning] (1, 5..7): T\r\n[Fatal Error] (10, 1..1): second");
  std::vector<std::u16string> lines{u"old"};
  // ToStrings replaces the vector's contents, so "old" is gone afterwards.
  list.ToStrings(lines);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"[Warning] (1, 5..7): T",
                                                u"[Fatal Error] (10, 1..1): second"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ToString(), u"");
}

TEST(ParserMessages, LineNumbersUseTheLocaleThousandSeparator) {
  // Each TRestore puts its setting back when the test ends; the group size is set to 3 for this
  // test.
  const test::TRestore<std::u16string> separator(NumberFormat.LocaleThousandSeparator);
  const test::TRestore<int32_t> group(NumberFormat.LocaleGroup1, 3);
  NumberFormat.LocaleThousandSeparator.assign(
      1, u','); // (plain assignment trips a GCC 12 false warning)
  TParserMessages list;
  list.Add(0, 1233, 0, 1, u"x", mlError);
  EXPECT_EQ(list.ToString(), u"[Error] (1,234, 1..2): x");
}

using ParserMessagesReport = ErrorHookFixture;

TEST_F(ParserMessagesReport, ShowAndClearReportsOnceAndEmptiesTheList) {
  TParserMessages list;
  // An empty list makes no report at all.
  list.ShowAndClear(u"");
  EXPECT_EQ(LastError, u"");

  list.Add(0, 0, 0, 3, u"A", mlError);
  list.ShowAndClear(u"");
  // Without a file name, the text is the template and the messages go in as its parameter.
  EXPECT_EQ(LastError, u"Parsing\n%1");
  EXPECT_EQ(LastParams, std::vector<std::u16string>{u"[Error] (1, 1..4): A"});
  EXPECT_EQ(list.Count(), 0);

  list.Add(0, 0, 0, 3, u"A", mlError);
  list.ShowAndClear(u"data.ppm");
  // With a file name, the messages are written into the text and the file name becomes the
  // parameter.
  EXPECT_EQ(LastError, u"Parsing file %1\n[Error] (1, 1..4): A");
  EXPECT_EQ(LastParams, std::vector<std::u16string>{u"data.ppm"});
}
