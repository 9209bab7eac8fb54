/*
 * Exercises TDIniFile on real files in a fresh temporary folder for each test. The tests cover how
 * lines, sections and keys are parsed; how integers, ranges, reals, dates and enumerations are
 * read and written; and when the file is or is not written. They also cover how files that cannot
 * be decoded are handled, and how callbacks registered with RegisterRW load, store and reload when
 * the file changes outside the program. The IniTest fixture gives each test its own path, plus
 * helpers to read and set the file's modification time, so a test can tell whether a save touched
 * the file. The last test checks the two name helpers on control and menu-item names.
 */
#include "framework/uDIniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

#include "expr/uInputFormat.h"
#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"
#include "util/uWatch.h"

namespace lentiva {
namespace {

// RWEnum reads and writes this enumeration under the key "TestState", using the three names in
// TestStateInfo.
enum TTestState : uint8_t { tsAlpha, tsBeta, tsGamma };
const char16_t* const TestStateNames[] = {u"tsAlpha", u"tsBeta", u"tsGamma"};
const TEnumTypeInfo TestStateInfo{u"TTestState", TestStateNames, 3};

// RWPoint stores this as "X;Y", for example "-3;1200".
struct TPointLike {
  int32_t X, Y;
};

const std::string Bom = "\xEF\xBB\xBF";

class IniTest : public ::testing::Test {
protected:
  void SetUp() override { Path = test::MakeTempDir("ini") + "Lentiva.ini"; }
  std::u16string Name() const { return FromUtf8(Path); }
  void Write(const std::string& Bytes) { test::WriteFileBytes(Path, Bytes); }
  // Returns -1 while the file does not exist, which separates "never written" from "written".
  int64_t Modified() const {
    struct stat st;
    return stat(Path.c_str(), &st) == 0 ? int64_t(st.st_mtim.tv_sec) : -1;
  }
  // Sets both the access and modification times to a fixed second, so any later write shows up as
  // a changed time.
  void SetModified(time_t Seconds) {
    const timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
    utimensat(AT_FDCWD, Path.c_str(), times, 0);
  }

  std::string Path;
};

// Until the first write, a missing file gives every default and counts as saved. The file is
// created only when the object is destroyed.
TEST_F(IniTest, MissingFileGivesDefaultsAndIsCreatedAtTheEnd) {
  {
    TDIniFile ini(Name());
    EXPECT_EQ(ini.ReadString(u"Options", u"A", u"def"), u"def");
    EXPECT_EQ(ini.ReadNum(u"Options", u"N", int32_t(7)), 7);
    EXPECT_EQ(ini.SectionCount(), 0);
    EXPECT_TRUE(ini.FileSaved());
    ini.WriteNum(u"Options", u"N", int32_t(8));
    EXPECT_FALSE(ini.FileSaved());
    EXPECT_EQ(Modified(), -1);
  }
  // The written file starts with the byte-order mark, then a blank line before each section, with
  // CRLF line ends.
  EXPECT_EQ(test::ReadFileBytes(Path), Bom + "\r\n[Options]\r\nN=8\r\n");
}

TEST_F(IniTest, FileSyntaxAsRead) {
  // This mixes LF, CR and CRLF line ends, and has a key before any section. It also has an
  // unclosed section header and a bracket inside a section name.
  Write("stray=1\n[Options]\r\nA=1=2\r;note\n\nWidth=5\r\nwidth=6\n[Options\nB=2\n[A]B]\nk=v");
  TDIniFile ini(Name());
  // The count is 3: "Options", the unclosed "[Options", which still opens a section, and "A]B".
  // The key before any section is dropped.
  EXPECT_EQ(ini.SectionCount(), 3);
  // Only the first '=' splits key from value.
  EXPECT_EQ(ini.ReadString(u"Options", u"A", u""), u"1=2");
  // A line starting with ';' is a key with an empty value, not a comment.
  EXPECT_TRUE(ini.ValueExists(u"Options", u";note"));
  EXPECT_EQ(ini.ReadString(u"Options", u";note", u"x"), u"");
  EXPECT_EQ(ini.ReadNum(u"Options", u"Width", int32_t(0)), 5);
  // Keys are case-sensitive: "Width" and "width" are both kept and "WIDTH" is not found.
  EXPECT_EQ(ini.ReadNum(u"Options", u"width", int32_t(0)), 6);
  EXPECT_EQ(ini.ReadNum(u"Options", u"WIDTH", int32_t(-1)), -1);
  // The second section of the same name is kept but lookups find the first.
  EXPECT_EQ(ini.GetSectionName(1), u"Options");
  EXPECT_EQ(ini.ReadString(u"Options", u"B", u"none"), u"none");
  // Index access reaches keys of the second same-named section, which name lookups cannot.
  EXPECT_EQ(ini.GetKeyValue(1, 0), u"2");
  EXPECT_EQ(ini.ReadString(u"A]B", u"k", u""), u"v");
  EXPECT_FALSE(ini.SectionExists(u"stray"));
  std::vector<std::u16string> lines{u"old"};
  // ReadSection replaces the list's contents with "key=value" lines.
  ini.ReadSection(u"Options", lines);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"A=1=2", u";note=", u"Width=5", u"width=6"}));
}

TEST_F(IniTest, FileSyntaxAsWrittenReadsBack) {
  // Each problem line is saved normalized: ";note" becomes ";note=" and "[Two" gets its closing
  // bracket.
  Write("[One]\nA=1=2\n;note\n[Two\nB=\n");
  {
    TDIniFile ini(Name());
    ini.WriteString(u"Three", u"C", u"3");
    // The CRLF inside this value is written as is.
    ini.WriteString(u"Two", u"B", u"x\r\ny");
  }
  EXPECT_EQ(test::ReadFileBytes(Path),
            Bom +
                "\r\n[One]\r\nA=1=2\r\n;note=\r\n\r\n[Two]\r\nB=x\r\ny\r\n\r\n[Three]\r\nC=3\r\n");
  TDIniFile again(Name());
  EXPECT_EQ(again.ReadString(u"Two", u"B", u""), u"x");
  EXPECT_TRUE(again.ValueExists(u"Two", u"y")); // a line break in a value splits the line
  EXPECT_EQ(again.ReadString(u"One", u"A", u""), u"1=2");
}

TEST_F(IniTest, IntegerReadingRules) {
  // Each line tests one rule of the integer reader.
  Write("[N]\nthousand=1,000\nlead= -12abc\ntwice=--5\nword=abc\nempty=\nsigns=+-+3\ntab=\t7\n"
        "wrap32=4294967297\nwrap64=18446744073709551617\nneg=-2147483648\n");
  TDIniFile ini(Name());
  struct TCase {
    const char16_t* Key;
    int32_t Expected;
  } cases[] = {{u"thousand", 1000}, {u"lead", -12},     {u"twice", 5},  {u"word", 0},
               {u"empty", 99},      {u"missing", 99},   {u"signs", -3}, {u"tab", 7},
               {u"wrap32", 1},      {u"neg", INT32_MIN}};
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadNum(u"N", c.Key, int32_t(99)), c.Expected) << ToUtf8(c.Key);
  // Overflow wraps: 2^64+1 read as 64 bits gives 1.
  EXPECT_EQ(ini.ReadNum(u"N", u"wrap64", int64_t(99)), 1);
  // 2^32+1 wraps to 1 as 32 bits but fits in 64.
  EXPECT_EQ(ini.ReadNum(u"N", u"wrap32", int64_t(99)), 4294967297);
  // Any nonzero number reads as true: "1,000" is 1000.
  EXPECT_TRUE(ini.ReadBool(u"N", u"thousand", false));
  EXPECT_TRUE(ini.ReadBool(u"N", u"missing", true));
}

// A Boolean or a number with a range: text that holds no number gives the
// default, and a number is clamped, never wrapped into the range (a huge one
// could otherwise land anywhere, and a negative one read as a huge unsigned).
TEST_F(IniTest, RangeCheckedReadingClampsAndTakesTheDefaultForNoNumber) {
  // Holds 400-digit numbers of both signs, 2^32, the 64-bit limits and 2^63.
  Write("[N]\nword=abc\nzero=0\nwrap=4294967296\nminus=-1\nhuge=" + std::string(400, '9') +
        "\nhugeneg=-" + std::string(400, '9') +
        "\nthousand=1,000\nin=77\nlead= --12abc\n"
        "min64=-9223372036854775808\nmax64=9223372036854775807\nover64=9223372036854775808\n");
  TDIniFile ini(Name());
  // Unlike ReadNum without a range, which gives 0 for "abc", the Boolean reader falls back to the
  // default.
  EXPECT_TRUE(ini.ReadBool(u"N", u"word", true));
  EXPECT_FALSE(ini.ReadBool(u"N", u"word", false));
  EXPECT_FALSE(ini.ReadBool(u"N", u"zero", true));
  EXPECT_TRUE(ini.ReadBool(u"N", u"wrap", false)) << "2^32 is not 0";
  EXPECT_TRUE(ini.ReadBool(u"N", u"huge", false));
  const struct {
    const char16_t* Key;
    int64_t Min, Max, Expected;
  } cases[] = {
      {u"word", 0, 100, 50},
      {u"missing", 0, 100, 50},
      {u"minus", 0, 100, 0},
      {u"huge", 0, 100, 100},
      {u"hugeneg", -5, 5, -5},
      {u"thousand", 0, 999, 999},
      {u"in", 0, 100, 77},
      {u"lead", 0, 100, 12},
      {u"wrap", 0, INT32_MAX, INT32_MAX},
      {u"min64", 0, INT64_MAX, 0},
      {u"min64", INT64_MIN, INT64_MAX, INT64_MIN},
      {u"max64", INT64_MIN, INT64_MAX, INT64_MAX},
      {u"over64", INT64_MIN, INT64_MAX, INT64_MAX},
      {u"huge", INT64_MIN, INT64_MAX, INT64_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadNum(u"N", c.Key, c.Min, 50, c.Max), c.Expected)
        << ToUtf8(c.Key) << " in " << c.Min << ".." << c.Max;
  uint32_t count = 7;
  // With an unsigned range, -1 clamps to 0 instead of becoming 4294967295.
  ini.RWNum(u"N", u"minus", count, uint32_t(0), UINT32_MAX, false);
  EXPECT_EQ(count, 0u) << "-1 is no huge unsigned count";
}

TEST_F(IniTest, DateTimeMissingVersusEmpty) {
  Write("[D]\nempty=\ndate=2020-01-31\n");
  TDIniFile ini(Name());
  // ReadDateTime gives 0 for a missing key and the default only for an empty value. ReadDate gives
  // the default in both cases.
  EXPECT_EQ(ini.ReadDateTime(u"D", u"missing", 5.5), 0);
  EXPECT_EQ(ini.ReadDateTime(u"D", u"empty", 5.5), 5.5);
  EXPECT_EQ(ini.ReadDate(u"D", u"missing", 5.0), 5.0);
  EXPECT_EQ(ini.ReadDate(u"D", u"empty", 5.0), 5.0);
  EXPECT_EQ(ini.ReadDate(u"D", u"date", 0), EncodeDate(2020, 1, 31));
  // Zero is written as empty text, so it reads back as the default.
  ini.WriteDateTime(u"D", u"zero", 0);
  ini.WriteDate(u"D", u"zerodate", 0);
  EXPECT_EQ(ini.ReadString(u"D", u"zero", u"x"), u"");
  EXPECT_EQ(ini.ReadString(u"D", u"zerodate", u"x"), u"");
  ini.WriteDateTime(u"D", u"dt", EncodeDate(2020, 1, 31) + EncodeTime(8, 5, 9, 500));
  // The 500 ms fraction is written as ".5".
  EXPECT_EQ(ini.ReadString(u"D", u"dt", u""), u"2020-01-31 08:05:09.5");
}

TEST_F(IniTest, EnumerationsByIdentifierNumberOrNotAtAll) {
  Write("[E]\nTestState=2\n[F]\nTestState=TSBETA\n[G]\nTestState=tsDelta\n[H]\nTestState=7\n");
  TDIniFile ini(Name());
  struct TCase {
    const char16_t* Section;
    TTestState Expected;
  } cases[] = {
      {u"E", tsGamma}, {u"F", tsBeta}, {u"G", tsAlpha}, {u"H", tsAlpha}, {u"Missing", tsAlpha}};
  for (const auto& c : cases) {
    TTestState state = tsAlpha;
    ini.RWEnum(c.Section, TestStateInfo, state, false);
    EXPECT_EQ(state, c.Expected) << ToUtf8(c.Section);
  }
  TTestState state = tsBeta;
  ini.RWEnum(u"W", TestStateInfo, state, true);
  // Writing stores the identifier, not the number.
  EXPECT_EQ(ini.ReadString(u"W", u"TestState", u""), u"tsBeta");
}

TEST_F(IniTest, StringListsShrinkAndAppend) {
  TDIniFile ini(Name());
  std::vector<std::u16string> five{u"a", u"b", u"c", u"d", u"e"};
  // The list is stored as LineCount plus Line0, Line1 and so on.
  ini.RWStrings(u"L", five, true);
  std::vector<std::u16string> two{u"x", u"y"};
  // Writing two lines after five removes the old Line2 to Line4.
  ini.RWStrings(u"L", two, true);
  std::vector<std::u16string> keys;
  ini.ReadSection(u"L", keys);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"LineCount=2", u"Line0=x", u"Line1=y"}));
  std::vector<std::u16string> read{u"kept"};
  // Reading appends to the vector, so "kept" stays first.
  ini.RWStrings(u"L", read, false);
  EXPECT_EQ(read, (std::vector<std::u16string>{u"kept", u"x", u"y"}));
  // A missing section leaves the vector unchanged.
  ini.RWStrings(u"Missing", read, false);
  EXPECT_EQ(read.size(), 3u);
  // A damaged count does not make up lines that are not there.
  ini.WriteNum(u"L", u"LineCount", int32_t(2000000000));
  std::vector<std::u16string> damaged;
  ini.RWStrings(u"L", damaged, false);
  // The count is larger than the keys present, yet the result stays bounded by the stored lines
  // plus the empty start.
  EXPECT_LE(damaged.size(), 3u);
}

TEST_F(IniTest, SavingWithoutChangesLeavesTheFileAlone) {
  TDIniFile ini(Name());
  ini.WriteString(u"S", u"k", u"v");
  ASSERT_TRUE(ini.Save());
  SetModified(1000000);
  // Writing the same text still marks the data unsaved, but the save below leaves the file
  // untouched, as its unchanged time shows.
  ini.WriteString(u"S", u"k", u"v"); // the same text again
  EXPECT_FALSE(ini.FileSaved());
  EXPECT_TRUE(ini.Save());
  EXPECT_TRUE(ini.FileSaved());
  // Tick runs the periodic save.
  ini.Timer().Tick();
  EXPECT_EQ(Modified(), 1000000);
  ini.WriteString(u"S", u"k", u"w");
  // A real change is written by the periodic save, so the time moves off the fixed second.
  ini.Timer().Tick();
  EXPECT_NE(Modified(), 1000000);
}

TEST_F(IniTest, SixtyFourBitEndsReadBackAsZero) {
  TDIniFile ini(Name());
  for (int64_t v : {INT64_MIN, INT64_MAX}) {
    // Both ends are stored as a text without digits, so they read back as 0.
    ini.WriteNum(u"N", u"v", v);
    EXPECT_EQ(ini.ReadString(u"N", u"v", u""), u"Out of 64-bit range");
    EXPECT_EQ(ini.ReadNum(u"N", u"v", int64_t(5)), 0);
  }
  // One above the minimum already round-trips.
  ini.WriteNum(u"N", u"v", INT64_MIN + 1);
  EXPECT_EQ(ini.ReadNum(u"N", u"v", int64_t(5)), INT64_MIN + 1);
}

TEST_F(IniTest, RejectedRealRaisesAndEmptyRealGivesTheDefault) {
  Write("[R]\nbad=abc\nempty=\n");
  TDIniFile ini(Name());
  // A real value that is not a number throws, unlike integers, which give 0; an empty value gives
  // the default.
  EXPECT_THROW(ini.ReadNum(u"R", u"bad", 1.0L), EConvertError);
  EXPECT_EQ(ini.ReadNum(u"R", u"empty", 2.5L), 2.5L);
}

// A file it cannot decode is reported once, gives the defaults, and is never
// written over: not by the periodic save, not at the end.
TEST_F(IniTest, UndecodableFileIsReportedOnceAndLeftAlone) {
  // Each of the four byte sequences is one the reader cannot decode.
  for (const std::string& bytes :
       {Bom + "[A]\r\nk=\xFF\xFE\r\n", std::string("\xFE\xFF\0[\0A\0]", 8),
        std::string("\0\0\xFE\xFF\0\0\0[", 8), std::string("+/v8[A]\r\nk=1\r\n")}) {
    Write(bytes);
    test::TLogCapture log;
    {
      TDIniFile ini(Name());
      EXPECT_EQ(ini.ReadString(u"A", u"k", u"def"), u"def");
      EXPECT_TRUE(ini.Unreadable());
      // Writes still take effect in memory and read back.
      ini.WriteString(u"A", u"k", u"new");
      EXPECT_EQ(ini.ReadString(u"A", u"k", u"def"), u"new");
      ini.RWAll(true);
      EXPECT_FALSE(ini.Save());
      EXPECT_EQ(ini.SectionCount(), 1);
    }
    // Neither the save nor the destruction has changed the bytes.
    EXPECT_EQ(test::ReadFileBytes(Path), bytes);
    const auto warnings = log.At(mlWarning);
    // Exactly three warnings, in order: the charset, the unreadable file, and the refused save.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find(u"Unsupported charset"), std::u16string::npos)
        << ToUtf8(warnings[0]);
    EXPECT_NE(warnings[1].find(u"cannot be read"), std::u16string::npos) << ToUtf8(warnings[1]);
    EXPECT_NE(warnings[2].find(u"not saved"), std::u16string::npos) << ToUtf8(warnings[2]);
  }
}

// Every kind written by one object reads back the same through another.
TEST_F(IniTest, EveryValueKindRoundTrips) {
  // Each field holds an extreme or awkward value for its type.
  struct TValues {
    std::u16string Text = u"a=b; c \u00e9\u4e2d";
    std::u16string Multi = u"line1\r\nline2\t\\end\u00e9";
    bool Flag = true;
    uint8_t ByteFlag = 0xFF;
    int8_t I8 = -128;
    uint8_t U8 = 255;
    int16_t I16 = -32768;
    uint16_t U16 = 65535;
    int32_t I32 = INT32_MIN;
    uint32_t U32 = UINT32_MAX;
    int64_t I64 = INT64_MIN + 1;
    float F = 0.1f;
    double D = -1234.5678;
    long double L = 0.328125L;
    TDateTime Date = EncodeDate(1999, 12, 31);
    TDateTime Time = EncodeTime(23, 59, 58, 125);
    TDateTime DateTime = EncodeDate(2020, 1, 31) + EncodeTime(8, 5, 9, 500);
    TTestState State = tsGamma;
    TPointLike Point{-3, 1200};
    std::vector<std::u16string> Lines{u"one", u"", u"three"};
    std::vector<std::u16string> Files{u"/a b/c.txt", u"rel/d"};
  };
  // One lambda serves both directions, so reading visits the keys in the same order as writing;
  // save chooses the direction.
  auto rw = [](TDIniFile& ini, TValues& v, bool save) {
    ini.RWString(u"V", u"Text", v.Text, save);
    ini.RWMultilineString(u"V", u"Multi", v.Multi, save);
    ini.RWBool(u"V", u"Flag", v.Flag, save);
    ini.RWByteBool(u"V", u"ByteFlag", v.ByteFlag, save);
    ini.RWNum(u"V", u"I8", v.I8, save);
    ini.RWNum(u"V", u"U8", v.U8, save);
    ini.RWNum(u"V", u"I16", v.I16, save);
    ini.RWNum(u"V", u"U16", v.U16, save);
    ini.RWNum(u"V", u"I32", v.I32, save);
    ini.RWNum(u"V", u"U32", v.U32, save);
    ini.RWNum(u"V", u"I64", v.I64, save);
    ini.RWNum(u"V", u"F", v.F, save);
    ini.RWNum(u"V", u"D", v.D, save);
    ini.RWNum(u"V", u"L", v.L, save);
    ini.RWDate(u"V", u"Date", v.Date, save);
    ini.RWTime(u"V", u"Time", v.Time, save);
    ini.RWDateTime(u"V", u"DateTime", v.DateTime, save);
    ini.RWEnum(u"V", TestStateInfo, v.State, save);
    ini.RWPoint(u"V", u"Point", v.Point, save);
    ini.RWStrings(u"Lines", v.Lines, save);
    ini.RWFileNames(u"Files", u"unused", v.Files, save);
  };
  TValues written;
  {
    TDIniFile ini(Name());
    rw(ini, written, true);
    // The multiline writer escapes CR, LF, tab and backslash as \r, \n, \t and \\.
    EXPECT_EQ(ini.ReadString(u"V", u"Multi", u""), u"line1\\r\\nline2\\t\\\\end\u00e9");
    // 0xFF is stored as "1" and read back as 0xFF.
    EXPECT_EQ(ini.ReadString(u"V", u"ByteFlag", u""), u"1");
    EXPECT_EQ(ini.ReadString(u"V", u"Point", u""), u"-3;1200");
    EXPECT_EQ(ini.ReadString(u"V", u"U32", u""), u"4294967295");
  }
  TDIniFile ini(Name());
  TValues read;
  // Everything is reset to zero, so each match below must come from the file.
  read =
      TValues{u"", u"", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, tsAlpha, {0, 0}, {}, {}};
  rw(ini, read, false);
  EXPECT_EQ(read.Text, written.Text);
  EXPECT_EQ(read.Multi, written.Multi);
  EXPECT_EQ(read.Flag, written.Flag);
  EXPECT_EQ(read.ByteFlag, written.ByteFlag);
  EXPECT_EQ(read.I8, written.I8);
  EXPECT_EQ(read.U8, written.U8);
  EXPECT_EQ(read.I16, written.I16);
  EXPECT_EQ(read.U16, written.U16);
  EXPECT_EQ(read.I32, written.I32);
  EXPECT_EQ(read.U32, written.U32);
  EXPECT_EQ(read.I64, written.I64);
  EXPECT_EQ(read.F, written.F);
  EXPECT_EQ(read.D, written.D);
  // The number reader rounds extended values in their last bits.
  EXPECT_NEAR(double(read.L), double(written.L), 1e-15);
  EXPECT_EQ(read.Date, written.Date);
  EXPECT_NEAR(read.Time, written.Time, 1e-9);
  EXPECT_NEAR(read.DateTime, written.DateTime, 1e-9);
  EXPECT_EQ(read.State, written.State);
  EXPECT_EQ(read.Point.X, written.Point.X);
  EXPECT_EQ(read.Point.Y, written.Point.Y);
  EXPECT_EQ(read.Lines, written.Lines);
  EXPECT_EQ(read.Files, written.Files);

  // With save false, these helpers return the stored value and ignore the one passed in.
  EXPECT_EQ(ini.RWStringF(u"V", u"Text", u"new", u"def", false), written.Text);
  EXPECT_EQ(ini.RWSGF(u"V", u"I32", 1, 2, false), INT32_MIN);
  EXPECT_EQ(ini.RWBGF(u"V", u"Nope", true, false, false), false);
  EXPECT_NEAR(double(ini.RWFGF(u"V", u"L", 1, 2, false)), double(written.L), 1e-15);
  // With save true, the given value is returned and stored.
  EXPECT_EQ(ini.RWSGF(u"V", u"I32", 1, 2, true), 1);
  EXPECT_EQ(ini.ReadNum(u"V", u"I32", int32_t(0)), 1);
}

TEST_F(IniTest, CallbacksReadOnRegisterStoreOnUnregisterAndFollowOutsideChanges) {
  test::TLogCapture log;
  int value = 1;
  test::TAnsweringDialog dialog;
  dialog.Answer = mbYes;
  {
    TDIniFile ini(Name());
    const int owner = 0;
    // RegisterRW calls the callback at once with save false. The key is missing, so value stays 1.
    ini.RegisterRW(&owner, [&](bool save) { ini.RWNum(u"Part", u"Value", value, save); });
    EXPECT_EQ(value, 1);
    value = 2;
    // The periodic save stores through the callback, writes the file and starts watching it.
    ini.Timer().Tick(); // the minute's save: stored, written, watched
    EXPECT_EQ(test::ReadFileBytes(Path), Bom + "\r\n[Part]\r\nValue=2\r\n");
    EXPECT_EQ(WatchCount(), 1);

    Write(Bom + "[Part]\r\nValue=3\r\n");
    // The new time makes the watcher see the outside change.
    SetModified(1000000);
    CheckWatchedFiles(); // asked, and Yes re-reads every part
    EXPECT_EQ(value, 3);
    ASSERT_EQ(dialog.Questions.size(), 1u);
    EXPECT_EQ(dialog.Questions[0].rfind(FromUtf8(Path) + u"\nhas been modified ", 0), 0u);
    EXPECT_NE(dialog.Questions[0].find(u" outside of the application\nReload it?"),
              std::u16string::npos);

    value = 4;
    // Unregistering stores the current value 4 one last time.
    ini.UnregisterRW(&owner);
    value = 5;
    // The callback is gone, so 5 is never stored.
    ini.RWAll(true);
  }
  // Destroying the object ends the watch.
  EXPECT_EQ(WatchCount(), 0);
  EXPECT_EQ(test::ReadFileBytes(Path), Bom + "\r\n[Part]\r\nValue=4\r\n");
  // At least two debug lines, one for registering and one for unregistering.
  EXPECT_EQ(log.At(mlDebug).size() >= 2, true);
  EXPECT_TRUE(log.Contains(u"RegisterRW "));
  EXPECT_TRUE(log.Contains(u"UnregisterRW "));
}

TEST(IniKeyNames, ControlAndMenuItemNames) {
  struct TCase {
    const char16_t* Name;
    const char16_t* Control;
    const char16_t* MenuItem;
  } cases[] = {
      {u"ComboBoxThreads", u"Threads", u"ComboBoxThreads"},
      {u"DButtonSound", u"Sound", u"DButtonSound"},
      {u"buttonRun", u"Run", u"buttonRun"},
      {u"EditName2", u"Name2", u"EditName"},
      {u"MemoText", u"Text", u"MemoText"},
      {u"CheckBox1", u"CheckBox", u"CheckBox"},
      {u"Sound_2", u"Sound", u"Sound"},
      {u"Sound__2", u"Sound_", u"Sound_"},
      {u"Plain", u"Plain", u"Plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ControlNameToText(c.Name), c.Control) << ToUtf8(c.Name);
    EXPECT_EQ(MenuItemNameToText(c.Name), c.MenuItem) << ToUtf8(c.Name);
  }
}

} // namespace
} // namespace lentiva
