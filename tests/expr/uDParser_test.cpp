/*
 * Tests the expression tokenizer and the value readers of TDParser. The Tokens helper drives
 * ReadInput token by token, and OneNumber expects a single integer token. The ReadFA, ReadSG and
 * ReadMs cases go through WithParser, which sets "." and "," as separators, attaches a message
 * list and collects the texts only after the parser is gone, so the end-of-reading checks are
 * included. Tests that build a parser by hand also read their list after its block closes, for the
 * same reason. Most cases compare both the value and the exact message texts.
 */
#include "expr/uDParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ExprTestUtil.h"
#include "expr/uVector.h"

using namespace lentiva;
using lentiva::test::ReadFAOf;
using lentiva::test::Texts;
using lentiva::test::WithParser;

namespace {

// One token as the parser left it after ReadInput: its input type, the number in InReal and the
// identifier or string text in Id.
struct TToken {
  TInput Type;
  long double Value;
  std::u16string Id;
};

// Every token up to the end, with "." and "," as separators.
std::vector<TToken> Tokens(std::u16string_view Text, TParserMessages* List = nullptr,
                           void (*Setup)(TDParser&) = nullptr) {
  std::vector<TToken> tokens;
  TDParser parser(Text);
  parser.DecimalSep = u".";
  parser.ThousandSep = u",";
  parser.Messages = List;
  // Setup runs after the default separators are set, so it can replace them, as the locale test
  // does.
  if (Setup) Setup(parser);
  // The guard caps reading at 1000 tokens, so a tokenizer that never reaches itEOI ends the test
  // instead of hanging it.
  for (int guard = 0; guard < 1000; ++guard) {
    parser.ReadInput();
    // itEOI itself is not stored, but an itEmpty token (from trailing blanks or a comment up to
    // the end) is.
    if (parser.InputType == itEOI) break;
    tokens.push_back({parser.InputType, parser.InReal, parser.Id});
  }
  return tokens;
}

// Returns NaN when the text does not give exactly one integer token, so the caller's EXPECT_NEAR
// fails as well; every numeric form in the radix test, fractions and exponents included, is
// expected as itInteger.
long double OneNumber(std::u16string_view Text) {
  const auto tokens = Tokens(Text);
  EXPECT_EQ(tokens.size(), 1u) << std::string(Text.begin(), Text.end());
  if (tokens.empty() || tokens[0].Type != itInteger) return NAN;
  return tokens[0].Value;
}

} // namespace

// Each text must read as one number. The prefixes 0x, $, 0o and # select the radix, and leading
// zeros stay decimal. A comma between digits groups thousands, colons join sexagesimal parts
// (1:30:15 is 1*3600+30*60+15 = 5415) and a trailing % divides by 100. In 1.2.3 the second point
// is passed over, giving 1.23.
TEST(Tokenizer, NumbersInEveryRadixWithSeparatorsAndParts) {
  const std::pair<std::u16string_view, long double> cases[] = {
      {u"0x1F", 31},    {u"$1F", 31},          {u"0o17", 15}, {u"#101", 5},   {u"007", 7},
      {u"2.5E3", 2500}, {u"1e-2", 0.01L},      {u"1,5", 15},  {u"1:30", 90},  {u"1:30:15", 5415},
      {u"25%", 0.25L},  {u"1,234.5", 1234.5L}, {u"$ff", 255}, {u"0XAB", 171}, {u"1.2.3", 1.23L},
      {u"0.5", 0.5L},   {u"$1E", 30} /* E is a hexadecimal digit, not an exponent */};
  for (auto [text, value] : cases)
    EXPECT_NEAR(double(OneNumber(text)), double(value), 1e-12)
        << std::string(text.begin(), text.end());
}

// An empty text gives itEOI at once, while blanks first give one itEmpty token and only then
// itEOI.
TEST(Tokenizer, EmptyTextsAndBlanks) {
  TDParser empty(u"");
  empty.ReadInput();
  EXPECT_EQ(empty.InputType, itEOI);

  TDParser blanks(u"  \t ");
  blanks.ReadInput();
  EXPECT_EQ(blanks.InputType, itEmpty);
  blanks.ReadInput();
  EXPECT_EQ(blanks.InputType, itEOI);
}

// A thousands separator counts only between digits; followed by a blank it becomes an itComma
// token, and the digits after it start a new number.
TEST(Tokenizer, ThousandSeparatorBeforeABlankEndsTheNumber) {
  const auto tokens = Tokens(u"1, 5");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].Value, 1);
  EXPECT_EQ(tokens[1].Type, itComma);
  EXPECT_EQ(tokens[2].Value, 5);
}

// With the roles swapped, the point groups thousands and the comma is the decimal mark, so 1.234,5
// reads as 1234.5.
TEST(Tokenizer, LocaleSeparatorsSwapRoles) {
  const auto tokens = Tokens(u"1.234,5", nullptr, [](TDParser& p) {
    p.DecimalSep = u",";
    p.ThousandSep = u".";
  });
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_NEAR(double(tokens[0].Value), 1234.5, 1e-12);
}

// An exponent beyond the long double range is reported and the value is bounded at 10^4932. By
// contrast, 9E4932 has an exponent in range but overflows, so only the mantissa 9 is kept and a
// different message is given.
TEST(Tokenizer, ExponentsOutOfRangeAreReportedAndBounded) {
  TParserMessages list;
  auto tokens = Tokens(u"1E5000", &list);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].Value, std::pow(10.0L, 4932.0L));
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Exponent out of range."});
  EXPECT_EQ(list.ToString(), u"[Error] (1, 1..7): Exponent out of range.");

  list.Clear();
  tokens = Tokens(u"9E4932", &list);
  EXPECT_EQ(tokens[0].Value, 9);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Value out of range."});

  // Zero with any exponent is simply zero.
  list.Clear();
  // A zero mantissa keeps the value 0, but an exponent out of range is still reported; a small
  // exponent on zero gives no message.
  tokens = Tokens(u"0E5000", &list);
  EXPECT_EQ(tokens[0].Value, 0);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Exponent out of range."});
  list.Clear();
  Tokens(u"0e5", &list);
  EXPECT_EQ(list.Count(), 0);
}

// 1a splits into the integer 1 and the identifier a. ** is one power token rather than two
// multiplications, := is one assignment token and a lone colon stays itColon.
TEST(Tokenizer, IdentifiersSymbolsAndIllegalCharacters) {
  auto tokens = Tokens(u"a_1b 1a ** * * := : \u00ac");
  std::vector<TInput> types;
  for (const auto& t : tokens) types.push_back(t.Type);
  EXPECT_EQ(types, (std::vector<TInput>{itIdent, itInteger, itIdent, itPower2, itMul, itMul,
                                        itAssign, itColon, itNotSign}));
  EXPECT_EQ(tokens[0].Id, u"a_1b");
  EXPECT_EQ(tokens[2].Id, u"a");

  TParserMessages list;
  // An illegal character is skipped with an error giving its line and columns, (2, 3..4) for the
  // ampersand after the newline and two blanks, and reading goes on to the 2.
  tokens = Tokens(u"1\n  &2", &list);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1].Value, 2);
  EXPECT_EQ(list.ToString(), u"[Error] (2, 3..4): Illegal character in input file: '&' ($26)");
}

TEST(Tokenizer, LeadingZeroIsNotASignPrefix) {
  // "0-5" is zero minus five; a prefix letter still admits a sign.
  auto tokens = Tokens(u"0-5");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].Type, itMinus);
  // After the $ prefix a minus sign belongs to the number, so $-1F is a single token of value -31.
  EXPECT_EQ(OneNumber(u"$-1F"), -31);
}

TEST(Tokenizer, CommentsAndStrings) {
  // With EnableMarks on and LineMark set to #, the # starts a comment to the end of the line,
  // which hides the 7 and leaves 5 and 6.
  auto tokens = Tokens(u"5 # note 7\n6", nullptr, [](TDParser& p) {
    p.EnableMarks = true;
    p.LineMark = u"#";
  });
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1].Value, 6);

  // A comment up to the end leaves an empty token.
  tokens = Tokens(u"{ 1 } (* 2 *) 3 // 4", nullptr, [](TDParser& p) { p.EnableMarks = true; });
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].Value, 3);
  EXPECT_EQ(tokens[1].Type, itEmpty);

  auto strings = [](TDParser& p) { p.EnableString = true; };
  // With EnableString, a doubled quote inside quotes stands for one quote, and a one-character
  // string is typed itChar rather than itString.
  tokens = Tokens(u"'it''s' 'x'", nullptr, strings);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].Type, itString);
  EXPECT_EQ(tokens[0].Id, u"it's");
  EXPECT_EQ(tokens[1].Type, itChar);

  TParserMessages list;
  // A line break before the closing quote ends the string and reports it as unterminated.
  Tokens(u"'ab\n", &list, strings);
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Unterminated string"});
}

TEST(Tokenizer, EndOfReadingChecks) {
  std::vector<std::u16string> messages;
  // readOne reads two tokens. After "5" that reaches the end, but with "5 " two reads do not, so
  // the rest is reported as unused when the parser goes away.
  auto readOne = [](TDParser& p) {
    p.ReadInput();
    p.ReadInput();
    return 0;
  };
  WithParser(u"5", messages, readOne);
  EXPECT_TRUE(messages.empty());
  WithParser(u"5 ", messages, readOne);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"Line too long, unused chars"});

  TParserMessages list;
  {
    // The open brace runs to the end of the text, so one ReadInput leaves both the
    // unused-characters report and the unclosed-comment report, whose %1 stays unformatted in the
    // text.
    TDParser parser(u"{ open");
    parser.EnableMarks = true;
    parser.Messages = &list;
    parser.ReadInput();
  }
  EXPECT_EQ(Texts(list),
            (std::vector<std::u16string>{u"Line too long, unused chars",
                                         u"Unexpected end of file in comment started on line %1"}));
}

// 120 illegal characters give 100 errors, then a fatal message at index 100 that marks the parser
// terminated, then the other 20 errors, 121 messages in all; the single ReadInput still ends with
// an itEmpty token.
TEST(Tokenizer, HundredthMessageTerminatesButReadingGoesOn) {
  TParserMessages list;
  TDParser parser(std::u16string(120, u'&'));
  parser.Messages = &list;
  parser.ReadInput();
  EXPECT_TRUE(parser.Terminated());
  ASSERT_EQ(list.Count(), 121);
  EXPECT_EQ(list.Get(100).MsgType, mlFatalError);
  EXPECT_EQ(*list.Get(100).Text, u"Compilation terminated; too many errors");
  EXPECT_EQ(parser.InputType, itEmpty);
}

TEST(Tokenizer, ReadSGFastReadsPlainIntegers) {
  // ReadSGFast reads bare integers without the expression parser. The doubled minus still gives
  // 12, the newline is crossed and counted in LineIndex, an over-long number is clamped to Max,
  // and with no digits the 0 found is clamped up to Min.
  TDParser parser(u" --12\n+7 99999999999 x");
  EXPECT_EQ(parser.ReadSGFast(0, 0, 100), 12);
  EXPECT_EQ(parser.ReadSGFast(0, 0, 100), 7);
  EXPECT_EQ(parser.LineIndex(), 1);
  EXPECT_EQ(parser.ReadSGFast(0, 0, 1000), 1000);
  EXPECT_EQ(parser.ReadSGFast(5, 0, 1000), 5); // no digits: 0, clamped
}

// ReadFA reads one expression, returns Def for an empty or unusable text and clamps other values
// to Min..Max with a message.
TEST(ReadFA, ExpressionsWithinZeroToHundred) {
  struct Case {
    std::u16string_view Text;
    long double Value;
    std::vector<std::u16string> Messages;
  };
  const std::u16string unread = u"Line too long, unused chars";
  // In these cases, max and MIN alone are the bounds. Max(4;8) alone also reads as the bound and
  // leaves "(4;8)" unread, while 1*Max(4;8) calls the function. ^ does not chain, so 2^3^2 stops
  // after 8. Comparison and ¬ bind tighter than +: 1<2+5 is 1+5 and ¬0+3 is -1+3. Mismatched or
  // missing closing brackets keep the value.
  const Case cases[] = {
      {u"", 50, {}},
      {u"20+30", 50, {}},
      {u"-5", 0, {u"Value -5 out of range 0..100"}},
      {u"2*3+4", 10, {}},
      {u"2+3*4", 14, {}},
      {u"1<2+5", 6, {}},
      {u"2^3", 8, {}},
      {u"2**3", 8, {}},
      {u"2^3^2", 8, {unread}},
      {u"5!", 100, {u"Value 120 out of range 0..100"}},
      {u"max", 100, {}},
      {u"MIN", 0, {}},
      {u"Max(4;8)", 100, {unread}},
      {u"1*Max(4;8)", 8, {}},
      {u"Avg(10;20;60)", 30, {}},
      {u"7 mod 4", 3, {}},
      {u"1 Avg 3", 2, {}},
      {u"(1+2", 3, {u"')' expected but '' found"}},
      {u"[1+2}", 3, {}},
      {u"foo", 50, {u"Undeclared identifier 'foo'"}},
      {u"sqrt(1;2)", 50, {u"Illegal number of parameters (2)"}},
      {u"5/0", 100, {u"Value INF out of range 0..100"}},
      {u"2*0-5", 0, {u"Value -5 out of range 0..100"}},
      {u"3>=3", 1, {}},
      {u"2<=1", 0, {}},
      {u"\u00ac0+3", 2, {}},
      {u"()", 50, {u"Expression expected but ')' found"}},
      {u"1.5*60", 90, {}},
      {u"100/3", 100.0L / 3, {}},
  };
  // Each case is read with Min 0, Def 50 and Max 100, and its messages must match exactly and in
  // order.
  for (const Case& c : cases) {
    std::vector<std::u16string> messages;
    const long double v = ReadFAOf(c.Text, 0, 50, 100, messages);
    const std::string text(c.Text.begin(), c.Text.end());
    EXPECT_NEAR(double(v), double(c.Value), 1e-12) << text;
    EXPECT_EQ(messages, c.Messages) << text;
  }
}

TEST(ReadFA, MessagePositionAndGeneralNumberForm) {
  TParserMessages list;
  {
    // The message range 3..6 covers foo after the two leading blanks; the undeclared identifier
    // adds nothing, so the sum is still 1.
    TDParser parser(u"  foo+1");
    parser.Messages = &list;
    EXPECT_EQ(parser.ReadFA(0, 50, 100), 1);
  }
  EXPECT_EQ(list.ToString(), u"[Error] (1, 3..6): Undeclared identifier 'foo'");

  // GeneralToText prints plain decimals for ordinary magnitudes and E notation for 1E20 and
  // 1.5E-6. It prints 0.1+0.2 as 0.3 and an infinity as INF with its sign.
  EXPECT_EQ(GeneralToText(0.5L), u"0.5");
  EXPECT_EQ(GeneralToText(-1234567.25L), u"-1234567.25");
  EXPECT_EQ(GeneralToText(1e20L), u"1E20");
  EXPECT_EQ(GeneralToText(1.5e-6L), u"1.5E-6");
  EXPECT_EQ(GeneralToText(0.1L + 0.2L), u"0.3");
  EXPECT_EQ(GeneralToText(-INFINITY), u"-INF");
}

TEST(ReadFA, NegativeBoundsAndRoundingToIntegers) {
  std::vector<std::u16string> messages;
  // ReadSG rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
  const int32_t v = WithParser(u"2.5", messages, [](TDParser& p) { return p.ReadSG(-10, 0, 10); });
  EXPECT_EQ(v, 3);
  EXPECT_EQ(WithParser(u"-2.5", messages, [](TDParser& p) { return p.ReadSG(-10, 0, 10); }), -3);
  // A value under a negative minimum is raised to that minimum, and the message shows the value as
  // typed.
  EXPECT_EQ(ReadFAOf(u"-20", -10, 0, 10, messages), -10);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"Value -20 out of range -10..10"});
}

// A value the reader cannot use is an error message and the default, never an
// exception: nothing in the user interface would catch one.
TEST(ReadFA, FloatingPointFaultsAndNoNumberGiveAMessageAndTheDefault) {
  const struct {
    std::u16string_view Text;
    std::u16string_view Message;
  } cases[] = {
      {u"ln(0)", u"Floating point division by zero"},
      {u"log(1;5)", u"Floating point division by zero"},
      {u"sqrt(-1)", u"Invalid floating point operation"},
      {u"5/0-5/0", u"Invalid floating point operation"},
      {u"0/0", u"Invalid floating point operation"},
      {u"EloDif(0 1 4-3mod o(3 1mod", u"Invalid floating point operation"},
      {u"exp(1E4000)", u"Floating point overflow"},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> messages;
    // Each fault must give the default 7, and the listed text must be among the messages, which
    // may hold others too.
    EXPECT_EQ(ReadFAOf(c.Text, 0, 7, 10, messages), 7) << std::string(c.Text.begin(), c.Text.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.Message), messages.end())
        << std::string(c.Text.begin(), c.Text.end());
  }
  // The next reading is unaffected.
  std::vector<std::u16string> messages;
  EXPECT_EQ(ReadFAOf(u"2+2", 0, 1, 10, messages), 4);
  EXPECT_TRUE(messages.empty());
}

TEST(ReadFA, NestingIsBoundedWithAMessage) {
  std::vector<std::u16string> messages;
  // A hundred thousand nested brackets exceed MaxNestingDepth, so the first message reports the
  // nesting and the default is returned; MaxNestingDepth - 1 levels still evaluate to 7.
  const std::u16string deep = std::u16string(100000, u'(') + u"1" + std::u16string(100000, u')');
  EXPECT_EQ(ReadFAOf(deep, 0, 50, 100, messages), 50);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], u"Expression nested too deeply.");

  const std::u16string fine =
      std::u16string(MaxNestingDepth - 1, u'(') + u"7" + std::u16string(MaxNestingDepth - 1, u')');
  EXPECT_EQ(ReadFAOf(fine, 0, 50, 100, messages), 7);
  EXPECT_TRUE(messages.empty());

  // A run of prefix ¬ signs nests the same way and hits the same limit.
  const std::u16string nots = std::u16string(100000, u'\u00ac') + u"0";
  ReadFAOf(nots, -10, 0, 10, messages);
  EXPECT_EQ(messages[0], u"Expression nested too deeply.");
}

TEST(ReadFA, LongOperatorChainsEvaluateWithoutRecursion) {
  // The 200000 additions form one flat chain, not nesting, so they must not hit the nesting limit;
  // Max is raised to 1e9 so the sum is not clamped.
  std::u16string chain = u"0";
  for (int i = 0; i < 200000; ++i) chain += u"+1";
  std::vector<std::u16string> messages;
  EXPECT_EQ(ReadFAOf(chain, 0, 0, 1e9L, messages), 200000);
  EXPECT_TRUE(messages.empty());
}

TEST(ReadMs, DurationsInSecondsMinutesHoursAndDays) {
  struct Case {
    std::u16string_view Text;
    uint32_t Value;
    std::vector<std::u16string> Messages;
  };
  // ReadMs reads seconds and returns milliseconds, so 5 gives 5000 and 0.25 gives 250. Colon parts
  // are sexagesimal: 1:30 is 90 s, or 90000 ms, clamped here to 10000 with a message. An
  // identifier alone gives 0 with two messages.
  const Case cases[] = {
      {u"5", 5000, {}},
      {u"1:30", 10000, {u"Value 90000 out of range 0..10000"}},
      {u"", 0, {}},
      {u"1 : 2", 10000, {u"Value 62000 out of range 0..10000"}},
      {u"0.25", 250, {}},
      {u"x", 0, {u"Expression expected but 'x' found", u"Line too long, unused chars"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> messages;
    const uint32_t v =
        WithParser(c.Text, messages, [](TDParser& p) { return p.ReadMs(0, 0, 10000); });
    EXPECT_EQ(v, c.Value) << std::string(c.Text.begin(), c.Text.end());
    EXPECT_EQ(messages, c.Messages) << std::string(c.Text.begin(), c.Text.end());
  }
  std::vector<std::u16string> messages;
  // Days, hours, minutes and seconds as separate numbers; older parts are ignored.
  EXPECT_EQ(WithParser(u"9 : 1 : 2 : 3 : 4", messages,
                       [](TDParser& p) { return p.ReadMs(0, 0, 4000000000u); }),
            93784000u);
  // 3 s is 3000 ms, below the 5000 minimum, so the result is raised to 5000 and the message shows
  // the milliseconds.
  EXPECT_EQ(WithParser(u"3", messages, [](TDParser& p) { return p.ReadMs(5000, 0, 10000); }),
            5000u);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"Value 3000 out of range 5000..10000"});
}
