/*
 * Keeps the table of command-line parameters and executes a command line against it. AddParam
 * appends each name, description, handler and kind at one index of four parallel vectors.
 * ReadCommandLine and ReadArguments pass the arguments after the first to ExecuteParam, which
 * finds the handler by an exact "--name=value", by a case-insensitive prefix, or through the
 * "--file" and "--number" fallbacks. After the arguments, Execute runs the checks added with
 * AddLineCheck and counts printing, actions, unknown tokens and the problems reported meanwhile
 * through ParamError. CurrentToken names the argument being executed so ParamError can quote it,
 * and problems and output go to the Framework hooks when set, otherwise to the message dialogs.
 */
#include "framework/uParams.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>

#include "expr/uParserMsg.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"
#include "util/uVersionInfo.h"

namespace lentiva {

namespace {

// Table indexes of the handlers registered as "--file" and "--number", or -1.
int FileParamIndex = -1;
// Set by AddParam when the given name is exactly "--file" or "--number" and reset by ClearParams;
// these two handlers are reached only through the fallbacks of ExecuteParam.
int NumberParamIndex = -1;

// Four vectors of equal length; index i of each belongs to the same parameter.
struct TParamTable {
  std::vector<std::u16string> Names;
  std::vector<std::u16string> Descriptions;
  std::vector<TParamProcedure> Handlers;
  std::vector<TParamKind> Kinds;
};

// The counts of the latest Execute, for LastCommandLineRequests.
TCommandLineRequests LastRequests;
// The argument being executed, as typed, and the problems reported so far.
std::u16string CurrentToken;
// Only grows; Execute takes the difference before and after, so each line counts only its own
// problems.
int BadValueCount = 0;

TParamTable& Table() {
  static TParamTable table;
  return table;
}

std::vector<std::function<void()>>& LineChecks() {
  static std::vector<std::function<void()>> checks;
  return checks;
}

// Outside text in a message: a value of megabytes would bury it.
std::u16string Shortened(const std::u16string& Text) {
  // A 250-character value shows as its first 100 characters followed by "...".
  constexpr size_t MaxLength = 100;
  return Text.size() <= MaxLength ? Text : Text.substr(0, MaxLength) + u"...";
}

// A problem of the line, logged and shown (or printed) once.
void Complain(const std::u16string& Text, const TParams& Params) {
  // Without the hook the message goes through Warning, which logs and shows it; with it, the
  // filled-in line is logged here and the hook presents it.
  if (!Framework.ParamsErrorHook) {
    Warning(Text, Params);
    return;
  }
  const std::u16string line = ReplaceParams(Text, Params);
  LogAdd(line, mlWarning);
  Framework.ParamsErrorHook(line);
}

bool NeedsQuotes(const std::u16string& Arg) {
  // An empty argument needs quotes to survive as "" on the line.
  return Arg.empty() || Arg.find_first_of(u" \t\n\r\"\\") != std::u16string::npos;
}

std::u16string UpperCase(std::u16string Text) {
  // Only ASCII letters change, so names compare case-insensitively only for a to z.
  for (auto& c : Text)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return Text;
}

// One double quote at the start and one at the end are removed, each on its own.
void StripQuotes(std::u16string& Text) {
  // A token "a b" in quotes becomes a b, and a lone quote becomes an empty text.
  if (!Text.empty() && Text.front() == u'"') Text.erase(0, 1);
  if (!Text.empty() && Text.back() == u'"') Text.pop_back();
}

bool IsDigit(char16_t C) {
  return C >= u'0' && C <= u'9';
}

// A failing handler is logged and the reading goes on with the next token.
TParamResult CallHandler(size_t Index, const std::u16string& Value) {
  // Copied: a handler may add parameters, which moves the table.
  const TParamProcedure handler = Table().Handlers[Index];
  const TParamKind kind = Table().Kinds[Index];
  try {
    // An empty handler still counts as a result.
    if (handler) handler(Value);
  } catch (const std::exception& e) {
    // A handler that throws still counts as printed or as an action.
    LogException(e, nullptr);
  }
  // pkPrint gives prPrinted, and every other kind gives prAction.
  return kind == pkPrint ? prPrinted : prAction;
}

void Output(const std::u16string& Text) {
  if (Framework.ParamsOutputHook)
    Framework.ParamsOutputHook(Text);
  else
    Information(Text);
}

} // namespace

void AddParam(const std::u16string& Name, const std::u16string& Description,
              TParamProcedure Handler, TParamKind Kind) {
  // Blanks are removed from the stored name, so "Auto Save" becomes "AutoSave", while "--file" and
  // "--number" are recognized on the name as given. A name added twice keeps both entries: lookups
  // take the earlier one, while the special index follows the later.
  std::u16string name;
  for (char16_t c : Name)
    if (c != u' ') name += c;
  auto& t = Table();
  t.Names.push_back(name);
  t.Descriptions.push_back(Description);
  t.Handlers.push_back(std::move(Handler));
  t.Kinds.push_back(Kind);
  const int index = int(t.Names.size()) - 1;
  if (Name == u"--file") FileParamIndex = index;
  if (Name == u"--number") NumberParamIndex = index;
}

void ClearParams() {
  auto& t = Table();
  t.Names.clear();
  t.Descriptions.clear();
  t.Handlers.clear();
  t.Kinds.clear();
  // Line checks and the special indexes are cleared too; LastRequests and BadValueCount stay.
  LineChecks().clear();
  FileParamIndex = -1;
  NumberParamIndex = -1;
}

int ParamCount() {
  return int(Table().Names.size());
}
std::u16string ParamName(int Index) {
  // at throws std::out_of_range for an index outside the table.
  return Table().Names.at(size_t(Index));
}
std::u16string ParamDescription(int Index) {
  return Table().Descriptions.at(size_t(Index));
}

namespace {

TCommandLineRequests Execute(const std::vector<std::u16string>& Args, const std::u16string& Line) {
  LogAdd(u"Reading command line: " + Line, mlInformation);
  TCommandLineRequests requests;
  const int badBefore = BadValueCount;
  // Args[0] is the program and is skipped; arguments shorter than two characters, such as "-" or
  // "x", are skipped without being counted.
  for (size_t i = 1; i < Args.size(); ++i) {
    if (Args[i].size() < 2) continue;
    switch (ExecuteParam(Args[i])) {
    case prPrinted:
      ++requests.Printing;
      break;
    case prAction:
      ++requests.Actions;
      break;
    case prUnknown:
      ++requests.Unknown;
      break;
    case prIgnored:
      break;
    }
  }
  // Copied: a check may add checks.
  const std::vector<std::function<void()>> checks = LineChecks();
  for (const auto& check : checks) {
    try {
      check();
    } catch (const std::exception& e) {
      LogException(e, nullptr);
    }
  }
  // Taken after the checks, so problems they report with ParamError count for this line.
  requests.BadValues = BadValueCount - badBefore;
  LastRequests = requests;
  return requests;
}

} // namespace

TCommandLineRequests ReadCommandLine(const std::u16string& CommandLine) {
  // The program name must lead the line, as SplitCommandLine keeps it as the first argument.
  return Execute(SplitCommandLine(CommandLine), CommandLine);
}

TCommandLineRequests ReadArguments(const std::vector<std::u16string>& Args) {
  // The rebuilt line only serves the log.
  return Execute(Args, QuoteCommandLine(Args));
}

TCommandLineRequests LastCommandLineRequests() {
  return LastRequests;
}

TParamResult ExecuteParam(std::u16string Token) {
  // Restored afterwards: a handler may read a command line of its own.
  struct TCurrent {
    std::u16string Saved = CurrentToken;
    explicit TCurrent(const std::u16string& Token) { CurrentToken = Token; }
    ~TCurrent() { CurrentToken = Saved; }
  } current(Token);
  // The quotes are removed only after CurrentToken is set, so errors quote the token as typed.
  StripQuotes(Token);
  auto& t = Table();
  // -h becomes -Help, which the prefix search below finds as "Help" once the dash is removed.
  if (Token == u"-h") Token = u"-Help";
  if (Token.rfind(u"--", 0) == 0) {
    // Exact, case-sensitive names come first: "--version=x" calls the "--version" handler with
    // "x", and a token without "=" passes an empty value. The "--file" and "--number" entries are
    // skipped here.
    const size_t equals = Token.find(u'=');
    const std::u16string name = Token.substr(0, equals);
    for (size_t i = 0; i < t.Names.size(); ++i) {
      if (t.Names[i] != name || int(i) == FileParamIndex || int(i) == NumberParamIndex) continue;
      std::u16string value = equals == std::u16string::npos ? u"" : Token.substr(equals + 1);
      StripQuotes(value);
      return CallHandler(i, value);
    }
  }
  bool allowFile = FileParamIndex >= 0;
  bool allowNumber = NumberParamIndex >= 0;
  // A leading - or / marks a switch: it is removed, and a token that then fails to match is an
  // error rather than a file or a number. A bare - or / is ignored.
  if (!Token.empty() && (Token.front() == u'-' || Token.front() == u'/')) {
    Token.erase(0, 1);
    allowFile = allowNumber = false;
    if (Token.empty()) return prIgnored;
  }
  const std::u16string upper = UpperCase(Token);
  for (size_t i = 0; i < t.Names.size(); ++i) {
    const std::u16string name = UpperCase(t.Names[i]);
    // The first name the token starts with wins, case aside: "/minimized" calls "Minimized", and
    // "ExitNow" calls "Exit" with the value "Now".
    if (upper.compare(0, name.size(), name) != 0) continue;
    std::u16string value = Token.substr(name.size());
    if (!value.empty() && value.front() == u'=') value.erase(0, 1);
    StripQuotes(value);
    return CallHandler(i, value);
  }
  // With "--file" registered, a token starting with a digit goes to the file check and never to
  // "--number". The handler gets the token as typed, not the full path.
  if (allowFile) {
    const std::u16string path = FullDir(Token);
    if (FileExistsEx(path) || DirectoryExistsEx(path))
      return CallHandler(size_t(FileParamIndex), Token);
    // The message names the full path that was looked for.
    Complain(u"Command line file %1 not found.", {path});
  } else if (allowNumber && !Token.empty() && IsDigit(Token.front())) {
    return CallHandler(size_t(NumberParamIndex), Token);
  } else {
    Complain(u"Illegal %1 command line parameter.", {Token});
  }
  return prUnknown;
}

std::u16string ParamsHelpText() {
  // Parameter names, and what a description shows after ": " (the syntax and
  // an example), are what the command line reads: they stay as they are.
  // The rest is translated as a whole, never word by word.
  const auto whole = [](const std::u16string& Text) {
    // Without a dictionary the English text is used.
    return AppDictionary ? AppDictionary->TranslateWhole(Text) : Text;
  };
  std::u16string text = whole(u"Parameter") + u"\t" + whole(u"Description") + u"\n" +
                        std::u16string(78, u'-') + u"\n";
  auto& t = Table();
  for (size_t i = 0; i < t.Names.size(); ++i) {
    const std::u16string& d = t.Descriptions[i];
    // For example, "Sets the speed: --speed=5" translates "Sets the speed" and keeps ":
    // --speed=5"; a description without ": " is translated whole.
    const size_t colon = d.find(u": ");
    const std::u16string said = colon == std::u16string::npos ? d : d.substr(0, colon);
    text += t.Names[i] + u"\t\t" + whole(said) + d.substr(said.size()) + u"\n";
  }
  text += u".";
  if (AppDictionary) AppDictionary->MarkTranslation(text);
  return text;
}

std::u16string TerminalHelpText() {
  auto& t = Table();
  std::vector<std::u16string> names;
  const std::u16string header = u"Parameter";
  size_t width = header.size(), longest = 0;
  for (size_t i = 0; i < t.Names.size(); ++i) {
    const std::u16string& n = t.Names[i];
    // Names are shown with a leading dash: "Help" as "-Help", while "--help" stays unchanged.
    names.push_back(!n.empty() && n.front() == u'-' ? n : u"-" + n);
    width = std::max(width, names.back().size());
    longest = std::max(longest, t.Descriptions[i].size());
  }
  // The column is the widest shown name, at least "Parameter", plus two blanks: with "--version"
  // (9 characters) the descriptions start at column 11.
  width += 2;
  const auto row = [&](const std::u16string& Name, const std::u16string& Description) {
    return Name + std::u16string(width - Name.size(), u' ') + Description;
  };
  // The rule spans the names and the longest description, at most 78 characters.
  std::u16string text = row(header, u"Description") + u"\n" +
                        std::u16string(std::min<size_t>(78, width + longest), u'-');
  for (size_t i = 0; i < names.size(); ++i) text += u"\n" + row(names[i], t.Descriptions[i]);
  return text;
}

void ShowParamsHelp() {
  // The hook stands for a terminal, which gets the plain column text; otherwise the dialog gets
  // the tab-separated, translated text.
  if (Framework.ParamsOutputHook)
    Framework.ParamsOutputHook(TerminalHelpText());
  else
    Information(ParamsHelpText());
}

std::u16string VersionText() {
  return GetProjectInfo(piProductName) + u" " + GetProjectInfo(piProductVersion);
}

// The wording depends on the output hook at registration, so the hook must be set before this call
// for the terminal wording; "Help" and "--help" share one handler.
void AddStandardParams() {
  const auto help = [](const std::u16string&) { ShowParamsHelp(); };
  // On a terminal the help is no dialog.
  const bool terminal = bool(Framework.ParamsOutputHook);
  AddParam(u"Help", terminal ? u"Lists the parameters" : u"Displays this help dialog", help,
           pkPrint);
  AddParam(u"Minimized", u"Minimizes application", [](const std::u16string&) {
    if (Framework.MinimizeMainWindowHook) Framework.MinimizeMainWindowHook();
  });
  AddParam(u"Exit", u"Exits program", [](const std::u16string&) {
    if (Framework.TerminateApplicationHook) Framework.TerminateApplicationHook();
  });
  AddParam(u"--help",
           terminal ? u"Lists the parameters (also -h)" : u"Displays this help (also -h)", help,
           pkPrint);
  AddParam(
      u"--version", u"Displays the product name and version",
      [](const std::u16string&) { Output(VersionText()); }, pkPrint);
}

void ParamError(const std::u16string& Problem) {
  // Names the argument being executed, or the one set by AsParam.
  ParamError(CurrentToken, Problem);
}

void ParamError(const std::u16string& Param, const std::u16string& Problem) {
  // Counted for the BadValues of the running Execute.
  ++BadValueCount;
  // The texts are outside input: composed, not passed through the marks.
  Complain(Shortened(Param) + u": " + Problem, {});
}

void ParamError(const TParserMessages& Messages) {
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < Messages.Count(); ++i) {
    const std::u16string* text = Messages.Get(i).Text;
    // Texts are deduplicated in order of first appearance, so "A", "B", "A" give "A; B"; messages
    // without text are left out.
    if (text && std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(*text);
  }
  std::u16string problem;
  for (const auto& t : texts) problem += (problem.empty() ? u"" : u"; ") + Shortened(t);
  ParamError(problem);
}

std::u16string CurrentParam() {
  return CurrentToken;
}

void AsParam(const std::u16string& Param, const std::function<void()>& Do) {
  // Line checks use this to report a problem against a parameter; the earlier token comes back
  // even when Do throws.
  const std::u16string saved = CurrentToken;
  CurrentToken = Param;
  try {
    Do();
  } catch (...) {
    CurrentToken = saved;
    throw;
  }
  CurrentToken = saved;
}

void AddLineCheck(std::function<void()> Check) {
  // Checks run once per line, after every argument, in the order added.
  LineChecks().push_back(std::move(Check));
}

std::u16string QuoteArgument(const std::u16string& Arg) {
  if (!NeedsQuotes(Arg)) return Arg;
  std::u16string quoted = u"\"";
  for (char16_t c : Arg) {
    if (c == u'"' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  return quoted + u"\"";
}

std::u16string QuoteCommandLine(const std::vector<std::u16string>& Args) {
  std::u16string line;
  for (size_t i = 0; i < Args.size(); ++i) line += (i ? u" " : u"") + QuoteArgument(Args[i]);
  return line;
}

// Only blanks separate arguments; a quote may start or end inside one, and a backslash is special
// only within quotes before " or \. So a"b c"d is the single argument ab cd, "" is an empty
// argument, and an unclosed quote runs to the end.
std::vector<std::u16string> SplitCommandLine(const std::u16string& CommandLine) {
  std::vector<std::u16string> args;
  std::u16string arg;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < CommandLine.size(); ++i) {
    const char16_t c = CommandLine[i];
    if (quoted) {
      if (c == u'"') {
        quoted = false;
      } else if (c == u'\\' && i + 1 < CommandLine.size() &&
                 (CommandLine[i + 1] == u'"' || CommandLine[i + 1] == u'\\')) {
        arg += CommandLine[++i];
      } else {
        arg += c;
      }
    } else if (c == u' ') {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      inArg = true;
      if (c == u'"')
        quoted = true;
      else
        arg += c;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

// Turns UTF-8 arguments, program first, into one quoted line.
std::u16string CommandLineFromArgs(const std::vector<std::string>& Args) {
  std::vector<std::u16string> args;
  args.reserve(Args.size());
  for (const std::string& a : Args) args.push_back(FromUtf8(a));
  return QuoteCommandLine(args);
}

std::vector<std::u16string> ProcessArguments() {
  // Each argument in /proc/self/cmdline ends with a NUL byte. Empty arguments are kept, a last one
  // without its NUL is still added, and an unreadable file gives no arguments.
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> args;
  std::string arg;
  for (char c : bytes) {
    if (c == '\0') {
      args.push_back(FromUtf8(arg));
      arg.clear();
    } else {
      arg += c;
    }
  }
  if (!arg.empty()) args.push_back(FromUtf8(arg));
  return args;
}

std::u16string ProcessCommandLine() {
  return QuoteCommandLine(ProcessArguments());
}

} // namespace lentiva
