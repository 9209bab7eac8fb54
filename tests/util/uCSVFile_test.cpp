#include "util/uCSVFile.h"

#include <gtest/gtest.h>

#include "platform/uUnicode.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace lentiva {
namespace {

using TFields = std::vector<std::u16string>;

std::u16string CsvFixture(const std::string& Text) {
  const std::string path = test::MakeTempDir("csv") + "a.csv";
  test::WriteFileBytes(path, "\xEF\xBB\xBF" + Text);
  return FromUtf8(path);
}

// Every data line of the file, read by a reader of two columns.
std::vector<TFields> ReadAll(const std::string& Text, bool AcceptRemark = false) {
  TCSVFile csv(2);
  csv.AcceptRemark = AcceptRemark;
  EXPECT_TRUE(csv.Open(CsvFixture(Text)));
  std::vector<TFields> lines;
  while (!csv.Eof()) lines.push_back(csv.ReadLine());
  return lines;
}

TEST(CSVFile, FieldsSeparatorsAndQuotes) {
  struct TCase {
    const char* Line;
    TFields Fields;
  } cases[] = {
      {"a,b", {u"a", u"b"}},
      {"a;b", {u"a", u"b"}},
      {"a\tb", {u"a", u"b"}},
      {"a,b,c", {u"a", u"b"}},
      {"a", {u"a", u""}},
      {"\"x,y;z\tw\",b", {u"x,y;z\tw", u"b"}},
      {"\"say \"\"hi\"\"\",b", {u"say \"hi\"", u"b"}},
      {"ab\"cd,ef;gh", {u"abcd,ef;gh", u""}},
      {"\u00e9t\u00e9,caf\u00e9", {u"\u00e9t\u00e9", u"caf\u00e9"}},
      {",", {u"", u""}},
  };
  for (const auto& c : cases) {
    const auto lines = ReadAll(std::string(c.Line) + "\r\n");
    ASSERT_EQ(lines.size(), 1u) << c.Line;
    EXPECT_EQ(lines[0], c.Fields) << c.Line;
  }
}

TEST(CSVFile, SkippedLinesRemarksAndTheEnd) {
  // Lines skipped at the end leave one line of empty fields, as past the end.
  EXPECT_EQ(ReadAll("\n#note\na,b\n\n"), (std::vector<TFields>{{u"a", u"b"}, {u"", u""}}));
  EXPECT_EQ(ReadAll("#note\na,b\n", true), (std::vector<TFields>{{u"#note", u""}, {u"a", u"b"}}));

  TCSVFile csv(2);
  EXPECT_TRUE(csv.ReadLine().empty()); // no file open
  EXPECT_TRUE(csv.Eof());
  ASSERT_TRUE(csv.Open(CsvFixture("a,b\n#last\n")));
  EXPECT_EQ(csv.ReadLine(), (TFields{u"a", u"b"}));
  EXPECT_EQ(csv.ReadLine(), (TFields{u"", u""}));
  EXPECT_TRUE(csv.Eof());
  EXPECT_EQ(csv.LineIndex(), 1);
  EXPECT_TRUE(csv.Close());
}

TEST(CSVFile, AsManyFieldsAsTheLineHas) {
  TCSVFile csv(0);
  ASSERT_TRUE(csv.Open(CsvFixture("a,b,c\nd\n")));
  EXPECT_EQ(csv.ReadLine(), (TFields{u"a", u"b", u"c"}));
  EXPECT_EQ(csv.ReadLine(), (TFields{u"d"}));
}

TEST(CSVFile, HeaderMapsColumnsByName) {
  test::TLogCapture log;
  TCSVFile csv(2);
  ASSERT_TRUE(csv.Open(CsvFixture("#Other;En\no1;e1\no2;e2\n")));
  csv.RemapColumns({u"En", u"Other"});
  EXPECT_EQ(csv.ReadLine(), (TFields{u"e1", u"o1"}));
  EXPECT_EQ(csv.ReadLine(), (TFields{u"e2", u"o2"}));
  EXPECT_FALSE(csv.AcceptRemark);
  EXPECT_TRUE(log.At(mlWarning).empty());

  // Unknown columns, also in front of known ones, are dropped; an empty
  // header field gives no warning.
  TCSVFile other(2);
  ASSERT_TRUE(other.Open(CsvFixture("#Note,En,,Other\nn,e,x,o\n")));
  other.RemapColumns({u"En", u"Other"});
  EXPECT_EQ(other.ReadLine(), (TFields{u"e", u"o"}));
  EXPECT_EQ(log.At(mlWarning), TFields{u"Column 'Note' not used."});
}

// A file marked with a charset the reader cannot convert once never reached
// its end, so the dictionary's reading loop never ended.
TEST(CSVFile, UnconvertibleCharsetEndsTheFile) {
  const std::string path = test::MakeTempDir("csv") + "gb.csv";
  test::WriteFileBytes(path, "\x84\x31\x95\x33"
                             "En;Cs\nYes;Ano\n");
  test::TLogCapture log;
  TCSVFile csv(2);
  ASSERT_TRUE(csv.Open(FromUtf8(path)));
  int lines = 0;
  while (!csv.Eof() && lines < 10) {
    EXPECT_EQ(csv.ReadLine(), (TFields{u"", u""}));
    ++lines;
  }
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(log.Has(u"Unsupported charset", mlWarning));
  EXPECT_TRUE(csv.Close());
}

} // namespace
} // namespace lentiva
