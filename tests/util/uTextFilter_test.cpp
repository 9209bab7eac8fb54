#include "util/uTextFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/uUnicode.h"

using namespace lentiva;

namespace {

enum TOptions : unsigned { Case = 1, Diacritics = 2, Intelligent = 4, Defaults = 7 };

struct TCase {
  const char16_t* Pattern;
  const char16_t* Text;
  unsigned Options;
  bool Accepted;
};

} // namespace

TEST(TextFilter, AcceptsByOptions) {
  const TCase cases[] = {
      // Defaults: fold case and diacritics, words by prefixes.
      {u"t i m p", u"this is my pen", Defaults, true},
      {u"t i m p", u"This Is My Pen", Defaults, true},
      {u"t i m p", u"this is pen", Defaults, false},
      {u"my pen", u"this is my pen", Defaults, true},
      {u"cesky", u"Český", Defaults, true},
      {u"zlut", u"Žluťoučký kůň", Defaults, true},
      {u"zlutoucky kun", u"Žluťoučký kůň", Defaults, true},
      {u"ZLUŤ K", u"žluťoučký kůň", Defaults, true},
      {u"t", u"text", Defaults, true},
      {u"t", u"a text", Defaults, false},
      {u"x", u"text", Defaults, false},
      {u"t  m", u"this is my", Defaults, true},     // an empty word skips one
      {u"t i m p", u"this is my", Defaults, false}, // fewer text words
      {u"th i", u"this is my pen", Defaults, true},
      {u"i m", u"this is my pen", Defaults, false}, // words from the first on
      {u"", u"anything", Defaults, true},
      {u"strasse", u"Straße", Defaults, false}, // ß folds to b, as the table has it
      {u"straBe", u"Straße", Defaults, true},
      // Letters the code page lacks stay as they are.
      {u"a", u"à la carte", Defaults, false},
      {u"à", u"À la carte", Defaults, true},
      {u"fjor", u"Fjørd", Defaults, false},
      // Signs fold too: dashes, quotes, euro.
      {u"a-b", u"a–b", Defaults, true},
      {u"\"x\"", u"„x“", Defaults, true},
      {u"10 e", u"10 €", Defaults, true},
      // Without the intelligent mode the text must begin with the pattern.
      {u"pen", u"this is my pen", Case | Diacritics, false},
      {u"this", u"this is my pen", Case | Diacritics, true},
      {u"THIS", u"this is my pen", Case | Diacritics, true},
      {u"", u"this", Case | Diacritics, false},
      // Case kept.
      {u"this", u"This is", Diacritics | Intelligent, false},
      {u"cesky", u"česky", Diacritics | Intelligent, true},
      {u"cesky", u"Česky", Diacritics | Intelligent, false},
      // Diacritics kept: only the case folds, Č and č are one letter.
      {u"česky", u"ČESKY", Case | Intelligent, true},
      {u"cesky", u"ČESKY", Case | Intelligent, false},
      {u"ž k", u"Žluťoučký Kůň", Case | Intelligent, true},
  };
  for (const TCase& c : cases) {
    TTextFilter f;
    f.SetIgnoreCaseSensitive(c.Options & Case);
    f.SetIgnoreDiacriticMarks(c.Options & Diacritics);
    f.SetIntelligentMode(c.Options & Intelligent);
    f.SetPattern(c.Pattern);
    EXPECT_EQ(f.Accept(c.Text), c.Accepted)
        << ToUtf8(c.Pattern) << " / " << ToUtf8(c.Text) << " options " << c.Options;
  }
}

TEST(TextFilter, FoldsTheCentralEuropeanRepertoireExactly) {
  // Every letter of the code page against its base letter, in both cases.
  const std::u16string from = u"ŠŚŞšśşŤŢťţŽŹŻžźżŁĽĹłľĺĄÁÂĂÄąáâăäŔŘŕřĆÇČćçčÉĘËĚéęëěÍÎíîĎĐďđŃŇńň"
                              u"ÓÔŐÖóôőöŮÚŰÜůúűüÝýß€";
  const std::u16string to = u"SSSsssTTttZZZzzzLLLlllAAAAAaaaaaRRrrCCCcccEEEEeeeeIIiiDDddNNnn"
                            u"OOOOooooUUUUuuuuYybE";
  EXPECT_EQ(FoldDiacritics(from), to);
  const std::u16string signs = u"‚‘’´„“”…•·†‡±‰‹«›»–—¬\u00AD™\u00A0ˇ˘¨˛¸˝˙¤¦§¶©®°µ×÷";
  EXPECT_EQ(FoldDiacritics(signs), u"''''\"\"\"...+++%<<>>----t        o|\x15\x14"
                                   u"cR~ux/");
  // ASCII, the unassigned code-page positions and letters outside the code
  // page are left alone.
  const std::u16string other = u"Az09~\u0081\u0083\u0088\u0090\u0098àñøßЖΩ";
  std::u16string expected = other;
  expected[expected.find(u'ß')] = u'b';
  EXPECT_EQ(FoldDiacritics(other), expected);
}

TEST(TextFilter, ReportsEveryEffectiveChangeOnce) {
  TTextFilter f;
  int updates = 0;
  f.OnUpdate = [&](TTextFilter& Sender) {
    EXPECT_EQ(&Sender, &f);
    ++updates;
  };
  f.SetPattern(u"a");
  f.SetPattern(u"a");
  f.SetIgnoreCaseSensitive(true); // already so
  f.SetIgnoreDiacriticMarks(false);
  f.SetWholeWords(true);
  f.SetIntelligentMode(false);
  EXPECT_EQ(updates, 4);
  EXPECT_FALSE(f.IsEmpty());

  // Clear restores every default and reports once.
  f.Clear();
  EXPECT_EQ(updates, 5);
  EXPECT_TRUE(f.IsEmpty());
  EXPECT_TRUE(f.IgnoreCaseSensitive());
  EXPECT_TRUE(f.IgnoreDiacriticMarks());
  EXPECT_FALSE(f.WholeWords());
  EXPECT_TRUE(f.IntelligentMode());
}

TEST(TextFilter, PatternFollowsOptionChanges) {
  // The pattern's normalised form must not outlive an option change.
  TTextFilter f;
  f.SetPattern(u"česky");
  EXPECT_TRUE(f.Accept(u"CESKY"));
  f.SetIgnoreDiacriticMarks(false);
  EXPECT_FALSE(f.Accept(u"CESKY"));
  EXPECT_TRUE(f.Accept(u"ČESKY"));
  f.SetIgnoreCaseSensitive(false);
  EXPECT_FALSE(f.Accept(u"ČESKY"));
  EXPECT_TRUE(f.Accept(u"česky"));
}

TEST(TextFilter, WholeWordsDoesNotChangeMatching) {
  TTextFilter f;
  f.SetPattern(u"is");
  f.SetWholeWords(true);
  EXPECT_TRUE(f.Accept(u"this"));
}
