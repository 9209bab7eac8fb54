/*
 * Checks that CharClass with StdCharTable puts ASCII letters, the underscore, digits, blanks,
 * returns and listed punctuation into their TCharType classes, and that the two non-ASCII
 * characters tried come out ctIllegal.
 */
#include "util/uCharTable.h"

#include <gtest/gtest.h>

using namespace lentiva;

TEST(CharTable, StandardClasses) {
  const std::pair<char16_t, TCharType> cases[] = {
      {u'a', ctLetter},       {u'Z', ctLetter},      {u'_', ctLetter},       {u'7', ctNumber},
      {u'\t', ctBlank},       {u'\r', ctReturn},     {u'#', ctNumberPrefix}, {u'$', ctNumberPrefix},
      {u'^', ctExp},          {u'%', ctPercent},     {u';', ctSemicolon},    {u'@', ctIllegal},
      {u'\u00e9', ctIllegal}, {u'\u4e00', ctIllegal}};
  for (auto [c, t] : cases) EXPECT_EQ(CharClass(StdCharTable, c), t) << int(c);
}
