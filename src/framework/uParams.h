#pragma once
// Named command-line parameters: a table that other modules fill at start-up,
// the reader that runs the handler of each parameter given, and the help text.
// The same reader executes command lines forwarded from a second start of the
// program (see uSingleInstance).
//
// The program's own arguments are executed one by one as the system hands
// them over, never joined and split again, so that a blank or a quote in the
// program's folder cannot turn part of it into a parameter. Where a command
// line must travel as one text (handed over to the running copy) each
// argument is quoted, and SplitCommandLine undoes exactly that quoting: a
// double quote opens and closes a quoted part (the quotes are not part of
// the argument) and, inside one, a backslash keeps the following backslash
// or double quote.
//
// A value that a handler cannot use as given (ParamError) is reported naming
// the parameter as typed ("-Burn=150: Value 150 out of range 0..100"), and
// counts, with unknown parameters, as a problem of the line: the line's run
// is not started, and without a display the program ends with exit code 2.
#include <functional>
#include <string>
#include <vector>

#include "framework/uFrameworkState.h"

namespace lentiva {

class TParserMessages;

// Handler of a parameter; receives the text after the name (and after one "=").
using TParamProcedure = std::function<void(const std::u16string& Value)>;

// A parameter that only prints a text (the help, the version) asks for
// nothing else: without a display, a command line of such parameters (and
// unknown ones) ends after printing.
enum TParamKind { pkAction, pkPrint };

// What one token did.
enum TParamResult { prIgnored, prPrinted, prAction, prUnknown };

// What a command line asked for, counted per token.
struct TCommandLineRequests {
  int Printing = 0;  // parameters that only print a text
  int Actions = 0;   // every other parameter given
  int Unknown = 0;   // tokens no parameter took
  int BadValues = 0; // problems reported with ParamError, also by the line's checks
  int Problems() const { return Unknown + BadValues; }
};

void AddParam(const std::u16string& Name, const std::u16string& Description,
              TParamProcedure Handler, TParamKind Kind = pkAction);
// Logs the command line, splits it into arguments (SplitCommandLine) and
// executes them as ReadArguments does.
TCommandLineRequests ReadCommandLine(const std::u16string& CommandLine);
// Logs the arguments as one command line and executes every argument of at
// least two characters after the first (the program itself); then runs the
// line checks (AddLineCheck).
TCommandLineRequests ReadArguments(const std::vector<std::u16string>& Args);
// What the most recent ReadCommandLine asked for.
TCommandLineRequests LastCommandLineRequests();
// Executes one token: a registered name (prefix match, case-insensitive,
// registration order), else a file or number for "--file"/"--number", else a
// warning. Besides, as terminal users expect, a token beginning with "--" is
// first looked up exactly among the names beginning with "--" ("--help",
// "--version"), and "-h" is short for "Help".
TParamResult ExecuteParam(std::u16string Token);
// The table as the "Help" text; ShowParamsHelp shows it as an information,
// or, with ParamsOutputHook set, prints TerminalHelpText.
std::u16string ParamsHelpText();
// The table for a terminal: names as typed there ("-run", "--help") and
// descriptions in aligned columns, nothing after the last line.
std::u16string TerminalHelpText();
void ShowParamsHelp();
// "Lentiva 1.2.47.24": the product name and version, for "--version".
std::u16string VersionText();
// Registers "Help", "Minimized", "Exit", "--help" and "--version". With
// ParamsOutputHook set the help's own descriptions speak of the terminal.
void AddStandardParams();
// Empties the table and the line checks (program end).
void ClearParams();

// Reports that the parameter being executed cannot use its value as given:
// the parameter as typed (shortened when long), ": " and Problem. Called by a
// handler; the line counts it as a bad value.
void ParamError(const std::u16string& Problem);
// The same for a named parameter text, from a line check.
void ParamError(const std::u16string& Param, const std::u16string& Problem);
// The problems a value reader collected, each distinct text once, without
// their positions.
void ParamError(const TParserMessages& Messages);
// The parameter being executed as typed ("-Burn=150"); empty outside a handler.
std::u16string CurrentParam();
// Runs Do as if Param (as typed) were being executed: CurrentParam and
// ParamError name it. For a value a line check applies once the whole line
// is known.
void AsParam(const std::u16string& Param, const std::function<void()>& Do);
// A check run once a whole line has been read, for what only the whole line
// tells (a value that needs another parameter); it may call ParamError.
void AddLineCheck(std::function<void()> Check);

int ParamCount();
std::u16string ParamName(int Index);
std::u16string ParamDescription(int Index);

// One argument as it stands in a command line: unchanged when it holds no
// blank, tab, line break, double quote or backslash and is not empty;
// otherwise in double quotes with each backslash and double quote preceded
// by a backslash.
std::u16string QuoteArgument(const std::u16string& Arg);
// The arguments quoted and separated by one blank.
std::u16string QuoteCommandLine(const std::vector<std::u16string>& Args);
// The arguments of a command line made by QuoteCommandLine (or typed in the
// same way): blanks outside quotes separate arguments; an argument may be
// empty only when quoted.
std::vector<std::u16string> SplitCommandLine(const std::u16string& CommandLine);
// The process's arguments as UTF-8 texts, quoted into one command line.
std::u16string CommandLineFromArgs(const std::vector<std::string>& Args);
// The running process's own arguments (from /proc/self/cmdline), and the
// same quoted into one command line.
std::vector<std::u16string> ProcessArguments();
std::u16string ProcessCommandLine();

// The ports to the main window and to the terminal are in Framework.

} // namespace lentiva
