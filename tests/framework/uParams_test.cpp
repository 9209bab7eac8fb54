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
    TerminateApplicationHook = [this] { Calls.push_back(u"Exit"); };
  }
  void TearDown() override {
    ClearParams();
    TerminateApplicationHook = nullptr;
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
  ParamsOutputHook = [&](const std::u16string& Text) { printed.push_back(Text); };
  const std::u16string help = ParamsHelpText(), version = VersionText();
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
  ParamsOutputHook = nullptr;
}

TEST_F(ParamsTest, ArgumentsWithBlanksSurviveTheRoundTrip) {
  const std::u16string line = CommandLineFromArgs({"/opt/a b/lentiva", "Log=Fatal Error", "run"});
  EXPECT_EQ(line, u"\"/opt/a b/lentiva\" \"Log=Fatal Error\" run");
  ReadCommandLine(line);
  EXPECT_EQ(Calls, (std::vector<std::u16string>{u"Log:Fatal Error", u"run:"}));
}

TEST_F(ParamsTest, NamesLoseTheirBlanks) {
  AddParam(u" two words ", u"", nullptr);
  EXPECT_EQ(ParamName(ParamCount() - 1), u"twowords");
  ReadCommandLine(u"prog TwoWords");
  EXPECT_TRUE(Log.At(mlWarning).empty());
}

} // namespace
} // namespace lentiva
