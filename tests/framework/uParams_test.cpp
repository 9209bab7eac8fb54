#include "framework/uParams.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/uUnicode.h"
#include "support/LogCapture.h"

namespace lentiva {
namespace {

class ParamsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ClearParams();
    AddParam(u"Log", u"Logging level",
             [this](const std::u16string& v) { Calls.push_back(u"Log:" + v); });
    AddParam(u"run", u"Slowdown processor",
             [this](const std::u16string& v) { Calls.push_back(u"run:" + v); });
    AddStandardParams();
    Framework.TerminateApplicationHook = [this] { Calls.push_back(u"Exit"); };
  }
  void TearDown() override {
    ClearParams();
    Framework.TerminateApplicationHook = nullptr;
    Framework.ParamsOutputHook = nullptr;
    Framework.ParamsErrorHook = nullptr;
  }

  test::TLogCapture Log;
  std::vector<std::u16string> Calls;
};

TEST_F(ParamsTest, TokensSelectHandlersAndValues) {
  struct TCase {
    std::u16string CommandLine;
    std::vector<std::u16string> Calls;
  } cases[] = {
      {u"prog /log=debug", {u"Log:debug"}},
      {u"prog -Log=Debug", {u"Log:Debug"}},
      {u"prog Log", {u"Log:"}},
      {u"prog \"Log=Fatal Error\"", {u"Log:Fatal Error"}},
      {u"prog Log=\"Debug\"", {u"Log:Debug"}},
      // Prefix match: the first registered name the token begins with wins.
      {u"prog Logo", {u"Log:o"}},
      {u"prog Exitnow", {u"Exit"}},
      {u"prog  RUN   x  log=1", {u"run:", u"Log:1"}},
      // The program's own token is skipped, whatever it is.
      {u"run", {}},
      {u"\"/opt/my prog/lentiva\" run", {u"run:"}},
  };
  for (const auto& c : cases) {
    Calls.clear();
    ReadCommandLine(c.CommandLine);
    EXPECT_EQ(Calls, c.Calls) << ToUtf8(c.CommandLine);
  }
  EXPECT_TRUE(Log.At(mlWarning).empty());
}

TEST_F(ParamsTest, UnknownTokensWarnAndReadingGoesOn) {
  ReadCommandLine(u"prog xy -zz run");
  EXPECT_EQ(Calls, std::vector<std::u16string>{u"run:"});
  EXPECT_EQ(Log.At(mlWarning),
            (std::vector<std::u16string>{u"Illegal 'xy' command line parameter.",
                                         u"Illegal 'zz' command line parameter."}));
}

TEST_F(ParamsTest, FailingHandlerIsLoggedAndNextTokenRuns) {
  AddParam(u"boom", u"", [](const std::u16string&) { throw std::runtime_error("broken handler"); });
  ReadCommandLine(u"prog boom run");
  EXPECT_EQ(Calls, std::vector<std::u16string>{u"run:"});
  EXPECT_TRUE(Log.Contains(u"broken handler"));
  EXPECT_EQ(Log.At(mlFatalError).size(), 1u);
  EXPECT_TRUE(Log.Contains(u"Reading command line: prog boom run"));
}

TEST_F(ParamsTest, BareNumbersGoToTheNumberHandlerUnlessPrefixed) {
  AddParam(u"--number", u"", [this](const std::u16string& v) { Calls.push_back(u"#" + v); });
  ReadCommandLine(u"prog 42 -17 7x");
  EXPECT_EQ(Calls, (std::vector<std::u16string>{u"#42", u"#7x"}));
  EXPECT_EQ(Log.At(mlWarning),
            std::vector<std::u16string>{u"Illegal '17' command line parameter."});
}

TEST_F(ParamsTest, HelpListsEveryParameterInRegistrationOrder) {
  const std::u16string help = ParamsHelpText();
  EXPECT_EQ(help.rfind(u"Parameter\tDescription\n" + std::u16string(78, u'-') + u"\nLog\t\t", 0),
            0u);
  EXPECT_NE(help.find(u"\nHelp\t\tDisplays this help dialog\nMinimized\t\tMinimizes application\n"
                      u"Exit\t\tExits program\n--help\t\tDisplays this help (also -h)\n"
                      u"--version\t\tDisplays the product name and version\n."),
            std::u16string::npos);
  ReadCommandLine(u"prog -help");
  EXPECT_EQ(Log.At(mlInformation).back(), help);
}

// The terminal's forms print through the output port (the program's standard
// output), and each reading tells what it asked for, so that a command line
// asking only for texts can end after printing them.
TEST_F(ParamsTest, TerminalFormsPrintAndTheReadingCountsWhatWasAsked) {
  std::vector<std::u16string> printed;
  Framework.ParamsOutputHook = [&](const std::u16string& Text) { printed.push_back(Text); };
  const std::u16string help = TerminalHelpText(), version = VersionText();
  const struct {
    std::u16string CommandLine;
    int Printing, Actions, Unknown;
    std::vector<std::u16string> Printed;
  } cases[] = {
      {u"prog --help", 1, 0, 0, {help}},
      {u"prog -h", 1, 0, 0, {help}},
      {u"prog /HELP", 1, 0, 0, {help}},
      {u"prog --version", 1, 0, 0, {version}},
      // Long forms are exact, as terminal users know them.
      {u"prog --Version --helpme -hx", 0, 0, 3, {}},
      {u"prog xy run --help", 1, 1, 1, {help}},
      {u"prog Log=Debug", 0, 1, 0, {}},
      {u"prog", 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    printed.clear();
    const TCommandLineRequests asked = ReadCommandLine(c.CommandLine);
    const std::string line = ToUtf8(c.CommandLine);
    EXPECT_EQ(asked.Printing, c.Printing) << line;
    EXPECT_EQ(asked.Actions, c.Actions) << line;
    EXPECT_EQ(asked.Unknown, c.Unknown) << line;
    EXPECT_EQ(LastCommandLineRequests().Unknown, c.Unknown) << line;
    EXPECT_EQ(printed, c.Printed) << line;
  }
  Framework.ParamsOutputHook = nullptr;
}

TEST_F(ParamsTest, ArgumentsWithBlanksSurviveTheRoundTrip) {
  const std::u16string line = CommandLineFromArgs({"/opt/a b/lentiva", "Log=Fatal Error", "run"});
  EXPECT_EQ(line, u"\"/opt/a b/lentiva\" \"Log=Fatal Error\" run");
  ReadCommandLine(line);
  EXPECT_EQ(Calls, (std::vector<std::u16string>{u"Log:Fatal Error", u"run:"}));
}

// The program's own path may hold anything a folder name can: quoted and
// split again it is the same single argument, and none of it is executed,
// whether the arguments are read directly or as a handed-over line.
TEST_F(ParamsTest, AwkwardFolderNamesRoundTripAndAreNeverParameters) {
  const std::u16string folders[] = {
      u"a -run -Duration=3 \"b",
      u"with blank \"and quote\"",
      u"back\\slash \\\"",
      u"ends with backslash\\",
      u"\"",
      u"tab\tand\nline",
      u"  -Exit  ",
      u"",
  };
  for (const std::u16string& folder : folders) {
    const std::vector<std::u16string> args = {u"/home/u/" + folder + u"/lentiva", u"-run", u"",
                                              u"-Log=a \"b\" \\c"};
    const std::u16string line = QuoteCommandLine(args);
    EXPECT_EQ(SplitCommandLine(line), args) << ToUtf8(line);
    for (int direct = 0; direct < 2; ++direct) {
      Calls.clear();
      const TCommandLineRequests asked = direct ? ReadArguments({args[0], u"-Exit"})
                                                : ReadCommandLine(QuoteCommandLine({args[0]}));
      EXPECT_EQ(Calls,
                direct ? std::vector<std::u16string>{u"Exit"} : std::vector<std::u16string>{})
          << ToUtf8(folder);
      EXPECT_EQ(asked.Problems(), 0) << ToUtf8(folder);
    }
  }
  EXPECT_TRUE(Log.At(mlWarning).empty());
  // What a user may type keeps its meaning: quotes group, blanks separate.
  EXPECT_EQ(SplitCommandLine(u" prog  \"Log=Fatal Error\"  Log=\"Debug\" \"\" x\\y"),
            (std::vector<std::u16string>{u"prog", u"Log=Fatal Error", u"Log=Debug", u"", u"x\\y"}));
}

// A handler that cannot use its value says so naming the parameter as typed;
// the line counts it, and so it does a line check's complaint.
TEST_F(ParamsTest, BadValuesAreReportedNamingTheParameterAsTyped) {
  std::vector<std::u16string> errors;
  Framework.ParamsErrorHook = [&](const std::u16string& Text) { errors.push_back(Text); };
  std::u16string checked;
  AddParam(u"Burn", u"", [](const std::u16string& Value) {
    if (Value != u"30") ParamError(Value + u" is no good");
  });
  AddLineCheck([&] {
    if (!checked.empty()) ParamError(checked, u"needs more");
    checked.clear();
  });
  AddParam(u"Duration", u"", [&](const std::u16string&) { checked = CurrentParam(); });
  const struct {
    std::u16string Line;
    int BadValues, Unknown;
    std::vector<std::u16string> Errors;
  } cases[] = {
      {u"prog -Burn=30", 0, 0, {}},
      {u"prog -Burn=150", 1, 0, {u"-Burn=150: 150 is no good"}},
      {u"prog /burn=\"abc\" -bogus",
       1,
       1,
       {u"/burn=abc: abc is no good", u"Illegal 'bogus' command line parameter."}},
      {u"prog -Duration=2", 1, 0, {u"-Duration=2: needs more"}},
      {u"prog -Burn=" + std::u16string(300, u'9'),
       1,
       0,
       {u"-Burn=" + std::u16string(94, u'9') + u"...: " + std::u16string(300, u'9') +
        u" is no good"}},
  };
  for (const auto& c : cases) {
    errors.clear();
    const TCommandLineRequests asked = ReadCommandLine(c.Line);
    EXPECT_EQ(asked.BadValues, c.BadValues) << ToUtf8(c.Line);
    EXPECT_EQ(asked.Unknown, c.Unknown) << ToUtf8(c.Line);
    EXPECT_EQ(errors, c.Errors) << ToUtf8(c.Line);
  }
  // Logged as warnings too, once each.
  EXPECT_EQ(Log.At(mlWarning).size(), 5u);
  EXPECT_TRUE(CurrentParam().empty());
  Framework.ParamsErrorHook = nullptr;
}

// On a terminal the help is a table of aligned columns with the names as
// typed there, and nothing after it.
TEST_F(ParamsTest, TerminalHelpIsAlignedAndEndsWithTheList) {
  ClearParams();
  Framework.ParamsOutputHook = [](const std::u16string&) {};
  AddParam(u"run", u"Slowdown processor", nullptr);
  AddStandardParams();
  Framework.ParamsOutputHook = nullptr;
  // The rule is as wide as the widest line.
  EXPECT_EQ(TerminalHelpText(), u"Parameter   Description\n" + std::u16string(49, u'-') +
                                    u"\n"
                                    u"-run        Slowdown processor\n"
                                    u"-Help       Lists the parameters\n"
                                    u"-Minimized  Minimizes application\n"
                                    u"-Exit       Exits program\n"
                                    u"--help      Lists the parameters (also -h)\n"
                                    u"--version   Displays the product name and version");
}

TEST_F(ParamsTest, NamesLoseTheirBlanks) {
  AddParam(u" two words ", u"", nullptr);
  EXPECT_EQ(ParamName(ParamCount() - 1), u"twowords");
  ReadCommandLine(u"prog TwoWords");
  EXPECT_TRUE(Log.At(mlWarning).empty());
}

} // namespace
} // namespace lentiva
