/*
 * Exercises the option descriptors, which give a name, a kind, a default, a minimum, a maximum and
 * a text, together with their TParam values. The tests cover setting and comparing defaults per
 * kind, converting choice lists between text and index, initialising names, and reading and
 * writing values through an ini file with clamping. The fixture gives each test its own temporary
 * ini path and writes files behind a UTF-8 byte order mark.
 */
#include "framework/uOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "framework/uCommon.h"
#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"

namespace lentiva {
namespace {

// The UTF-8 byte order mark placed before every file written.
const std::string Bom = "\xEF\xBB\xBF";

class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override { Path = test::MakeTempDir("opt") + "Lentiva.ini"; }
  void Write(const std::string& Text) { test::WriteFileBytes(Path, Bom + Text); }
  std::string Path;
};

TEST(Options, DefaultsAndComparisonByKind) {
  // Field order: name, kind, default, minimum, maximum, text.
  const TOption check{u"A", vsCheck, 1, 0, 1, u""};
  const TOption text{u"B", vsString, 0, 0, 0, u"x"};
  const TOption fl{u"C", vsFloat, 3, 0, 9, u""};
  TParam p;
  SetDefaultParam(check, p);
  EXPECT_EQ(p.Num, -1); // true has all bits set
  p.Num = 1;
  EXPECT_TRUE(IsDefaultParam(check, p)); // any non-zero counts as true
  SetDefaultParam(text, p);
  EXPECT_EQ(p.Str, u"x");
  SetDefaultParam(fl, p);
  EXPECT_EQ(p.Float, 3.0);
  const TOption bad{u"D", vsUnknown, 0, 0, 0, u""};
  // An unknown kind is a logic error for both calls.
  EXPECT_THROW(SetDefaultParam(bad, p), std::logic_error);
  EXPECT_THROW(IsDefaultParam(bad, p), std::logic_error);
}

TEST(Options, ChoiceTextAndIndex) {
  const TOption combo{u"Mode", vsCombo, 0, 0, 5, u"Low\tMiddle\tHigh"};
  TParam p;
  p.Num = 2;
  // Num indexes the tab-separated list. An index past its end is printed as a number, and
  // StrToParam accepts either the item text or a numeral.
  EXPECT_EQ(ParamToStr(combo, p), u"High");
  p.Num = 7;
  EXPECT_EQ(ParamToStr(combo, p), u"7");
  EXPECT_EQ(StrToParam(combo, u"Middle"), 1);
  EXPECT_EQ(StrToParam(combo, u"4"), 4);
}

TEST(Options, InitNamesDropPrefixAndWidenColour) {
  const char16_t* const names[] = {u"goFirstOne", u"goColour"};
  TOption o[2] = {{u"", vsCheck, 0, 0, 1, u""}, {u"", vsColor, 0, 0, 0, u""}};
  InitOptionNames(names, o, 1);
  EXPECT_EQ(o[0].Name, u"FirstOne");
  // A colour option is widened to the full int32 range, so clamping never changes a colour.
  EXPECT_EQ(o[1].Minimum, INT32_MIN);
  EXPECT_EQ(o[1].Maximum, INT32_MAX);
}

TEST_F(OptionsTest, StoredValuesAreClampedAndCheckKeepsLowestBit) {
  // StartMenuIcon=2 keeps its lowest bit and becomes 0. Texture 3 becomes 1. 500 days is clamped
  // to the maximum of 365.
  Write("[Global Options]\r\nStartMenuIcon=2\r\nCheckForUpdateDaysPeriod=500\r\n"
        "WindowBackgroundTexture=3\r\n");
  InitGlobalOptions();
  TDIniFile ini(FromUtf8(Path));
  RWOptionValues(Framework.GlobalOptions, GlobalOptionCount, Framework.GlobalParams, false,
                 u"Global Options", ini);
  EXPECT_EQ(Framework.GlobalParams[goStartMenuIcon].Num, 0);
  EXPECT_EQ(Framework.GlobalParams[goWindowBackgroundTexture].Num, 1);
  EXPECT_EQ(Framework.GlobalParams[goCheckForUpdateDaysPeriod].Num, 365);
  EXPECT_EQ(Framework.GlobalParams[goWindowBackgroundColor].Num, -16777201); // missing: default
  // Restores the global defaults for later tests.
  InitGlobalOptions();
}

TEST_F(OptionsTest, RoundTripOfEveryStoredKind) {
  TOption table[5] = {{u"Text", vsString, 0, 0, 0, u"def"},
                      {u"Real", vsFloat, 2, 0, 9, u""},
                      {u"Pick", vsCombo, 0, 0, 3, u"a\tb\tc"},
                      {u"Lines", vsStrings, 0, 0, 0, u""},
                      {u"Button", vsButton, 0, 0, 0, u""}};
  TParam saved[5];
  saved[0].Str = u"hello";
  saved[1].Float = 1.25;
  saved[2].Num = 2;
  saved[3].Str = u"one\r\ntwo";
  {
    TDIniFile ini(FromUtf8(Path));
    RWOptionValues(table, 5, saved, true, u"S", ini);
    EXPECT_EQ(ini.ReadString(u"S", u"Pick", u""), u"c"); // a choice is stored as its text
    // A button option holds no value and is never written.
    EXPECT_FALSE(ini.ValueExists(u"S", u"Button"));
  }
  TParam loaded[5];
  TDIniFile ini(FromUtf8(Path));
  RWOptionValues(table, 5, loaded, false, u"S", ini);
  EXPECT_EQ(loaded[0].Str, u"hello");
  EXPECT_EQ(loaded[1].Float, 1.25);
  EXPECT_EQ(loaded[2].Num, 2);
  // Line breaks inside a string list survive the round trip.
  EXPECT_EQ(loaded[3].Str, u"one\r\ntwo");
  TOption bad[1] = {{u"X", vsUnknown, 0, 0, 0, u""}};
  // Reading an unknown kind throws as well.
  EXPECT_THROW(RWOptionValues(bad, 1, loaded, false, u"S", ini), std::logic_error);
}

} // namespace
} // namespace lentiva
