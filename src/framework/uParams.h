#pragma once
// Named command-line parameters: a table that other modules fill at start-up,
// the reader that runs the handler of each parameter given, and the help text.
// The same reader executes command lines forwarded from a second start of the
// program (see uSingleInstance).
#include <functional>
#include <string>
#include <vector>

namespace lentiva {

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
  int Printing = 0; // parameters that only print a text
  int Actions = 0;  // every other parameter given
  int Unknown = 0;  // tokens no parameter took
};

// Table indexes of the handlers registered as "--file" and "--number", or -1.
extern int FileParamIndex;
extern int NumberParamIndex;

void AddParam(const std::u16string& Name, const std::u16string& Description,
              TParamProcedure Handler, TParamKind Kind = pkAction);
// Logs the command line, splits it into tokens and executes every token of at
// least two characters after the first (the program itself).
TCommandLineRequests ReadCommandLine(const std::u16string& CommandLine);
// What the most recent ReadCommandLine asked for.
TCommandLineRequests LastCommandLineRequests();
// Executes one token: a registered name (prefix match, case-insensitive,
// registration order), else a file or number for "--file"/"--number", else a
// warning. Besides, as terminal users expect, a token beginning with "--" is
// first looked up exactly among the names beginning with "--" ("--help",
// "--version"), and "-h" is short for "Help".
TParamResult ExecuteParam(std::u16string Token);
// The table as the "Help" text; ShowParamsHelp shows it as an information.
std::u16string ParamsHelpText();
void ShowParamsHelp();
// "Lentiva 1.2.47.24": the product name and version, for "--version".
std::u16string VersionText();
// Registers "Help", "Minimized", "Exit", "--help" and "--version".
void AddStandardParams();
// Empties the table (program end).
void ClearParams();

int ParamCount();
std::u16string ParamName(int Index);
std::u16string ParamDescription(int Index);

// The process's command line as one text: the arguments separated by blanks,
// an argument holding a blank put in double quotes.
std::u16string CommandLineFromArgs(const std::vector<std::string>& Args);
// The running process's own command line (from /proc/self/cmdline).
std::u16string ProcessCommandLine();

// Ports to the main window, installed by the user interface. "Minimized"
// minimises the main window when one exists; "Exit" ends the message loop.
// Unset ports do nothing.
extern std::function<void()> MinimizeMainWindowHook;
extern std::function<void()> TerminateApplicationHook;
// Where the help and the version texts go; unset, they are shown as an
// information message. Without a display the program prints them to
// standard output.
extern std::function<void(const std::u16string& Text)> ParamsOutputHook;

} // namespace lentiva
