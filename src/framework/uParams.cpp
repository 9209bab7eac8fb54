#include "framework/uParams.h"

#include "framework/uDictionary.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uProjectInfo.h"
#include "platform/uUnicode.h"

namespace lentiva {

int FileParamIndex = -1;
int NumberParamIndex = -1;
std::function<void()> MinimizeMainWindowHook;
std::function<void()> TerminateApplicationHook;
std::function<void(const std::u16string& Text)> ParamsOutputHook;

namespace {

struct TParamTable {
  std::vector<std::u16string> Names;
  std::vector<std::u16string> Descriptions;
  std::vector<TParamProcedure> Handlers;
  std::vector<TParamKind> Kinds;
};

TCommandLineRequests LastRequests;

TParamTable& Table() {
  static TParamTable table;
  return table;
}

std::u16string UpperCase(std::u16string Text) {
  for (auto& c : Text)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return Text;
}

// One double quote at the start and one at the end are removed, each on its own.
void StripQuotes(std::u16string& Text) {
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
    if (handler) handler(Value);
  } catch (const std::exception& e) {
    LogException(e, nullptr);
  }
  return kind == pkPrint ? prPrinted : prAction;
}

void Output(const std::u16string& Text) {
  if (ParamsOutputHook)
    ParamsOutputHook(Text);
  else
    Information(Text);
}

} // namespace

void AddParam(const std::u16string& Name, const std::u16string& Description,
              TParamProcedure Handler, TParamKind Kind) {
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
  FileParamIndex = -1;
  NumberParamIndex = -1;
}

int ParamCount() {
  return int(Table().Names.size());
}
std::u16string ParamName(int Index) {
  return Table().Names.at(size_t(Index));
}
std::u16string ParamDescription(int Index) {
  return Table().Descriptions.at(size_t(Index));
}

TCommandLineRequests ReadCommandLine(const std::u16string& CommandLine) {
  LogAdd(u"Reading command line: " + CommandLine, mlInformation);
  std::vector<std::u16string> tokens;
  std::u16string token;
  bool quoted = false;
  for (size_t i = 0; i <= CommandLine.size(); ++i) {
    const bool atEnd = i == CommandLine.size();
    const char16_t c = atEnd ? u' ' : CommandLine[i];
    if (c == u'"') quoted = !quoted;
    if (atEnd || (c == u' ' && !quoted)) {
      tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  // Handlers may register or run anything, so the tokens are split first.
  TCommandLineRequests requests;
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i].size() < 2) continue;
    switch (ExecuteParam(tokens[i])) {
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
  LastRequests = requests;
  return requests;
}

TCommandLineRequests LastCommandLineRequests() {
  return LastRequests;
}

TParamResult ExecuteParam(std::u16string Token) {
  StripQuotes(Token);
  auto& t = Table();
  if (Token == u"-h") Token = u"-Help";
  if (Token.rfind(u"--", 0) == 0) {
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
  if (!Token.empty() && (Token.front() == u'-' || Token.front() == u'/')) {
    Token.erase(0, 1);
    allowFile = allowNumber = false;
    if (Token.empty()) return prIgnored;
  }
  const std::u16string upper = UpperCase(Token);
  for (size_t i = 0; i < t.Names.size(); ++i) {
    const std::u16string name = UpperCase(t.Names[i]);
    if (upper.compare(0, name.size(), name) != 0) continue;
    std::u16string value = Token.substr(name.size());
    if (!value.empty() && value.front() == u'=') value.erase(0, 1);
    StripQuotes(value);
    return CallHandler(i, value);
  }
  if (allowFile) {
    const std::u16string path = FullDir(Token);
    if (FileExistsEx(path) || DirectoryExistsEx(path))
      return CallHandler(size_t(FileParamIndex), Token);
    Warning(u"Command line file %1 not found.", {path});
  } else if (allowNumber && !Token.empty() && IsDigit(Token.front())) {
    return CallHandler(size_t(NumberParamIndex), Token);
  } else {
    Warning(u"Illegal %1 command line parameter.", {Token});
  }
  return prUnknown;
}

std::u16string ParamsHelpText() {
  // Parameter names, and what a description shows after ": " (the syntax and
  // an example), are what the command line reads: they stay as they are.
  // The rest is translated as a whole, never word by word.
  const auto whole = [](const std::u16string& Text) {
    return AppDictionary ? AppDictionary->TranslateWhole(Text) : Text;
  };
  std::u16string text = whole(u"Parameter") + u"\t" + whole(u"Description") + u"\n" +
                        std::u16string(78, u'-') + u"\n";
  auto& t = Table();
  for (size_t i = 0; i < t.Names.size(); ++i) {
    const std::u16string& d = t.Descriptions[i];
    const size_t colon = d.find(u": ");
    const std::u16string said = colon == std::u16string::npos ? d : d.substr(0, colon);
    text += t.Names[i] + u"\t\t" + whole(said) + d.substr(said.size()) + u"\n";
  }
  text += u".";
  if (AppDictionary) AppDictionary->MarkTranslation(text);
  return text;
}

void ShowParamsHelp() {
  Output(ParamsHelpText());
}

std::u16string VersionText() {
  return GetProjectInfo(piProductName) + u" " + GetProjectInfo(piProductVersion);
}

void AddStandardParams() {
  const auto help = [](const std::u16string&) { ShowParamsHelp(); };
  AddParam(u"Help", u"Displays this help dialog", help, pkPrint);
  AddParam(u"Minimized", u"Minimizes application", [](const std::u16string&) {
    if (MinimizeMainWindowHook) MinimizeMainWindowHook();
  });
  AddParam(u"Exit", u"Exits program", [](const std::u16string&) {
    if (TerminateApplicationHook) TerminateApplicationHook();
  });
  AddParam(u"--help", u"Displays this help (also -h)", help, pkPrint);
  AddParam(
      u"--version", u"Displays the product name and version",
      [](const std::u16string&) { Output(VersionText()); }, pkPrint);
}

std::u16string CommandLineFromArgs(const std::vector<std::string>& Args) {
  std::u16string line;
  for (size_t i = 0; i < Args.size(); ++i) {
    std::u16string arg = FromUtf8(Args[i]);
    // An argument that carries its own quotes is passed as the user quoted it.
    if (arg.find(u' ') != std::u16string::npos && arg.find(u'"') == std::u16string::npos)
      arg = u"\"" + arg + u"\"";
    if (i > 0) line += u' ';
    line += arg;
  }
  return line;
}

std::u16string ProcessCommandLine() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string arg;
  for (char c : bytes) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  if (!arg.empty()) args.push_back(arg);
  return CommandLineFromArgs(args);
}

} // namespace lentiva
