/*
 * Holds the logging wrappers, the escape helpers, the whole-file text readers and writers and the
 * path helpers that this branch's code calls. Messages become log entries at their level through
 * LogAdd. A confirmation goes to ConfirmationHook, and the answer is mbCancel while no hook is
 * installed.
 */
#pragma once
// Stand-ins for the message and path services until their modules land on
// this branch; removed when they are merged.
#include <exception>
#include <functional>
#include <ctime>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/uLog.h"
#include "platform/uUnicode.h"

namespace lentiva::interim {

// Each "%n" is replaced by the n-th parameter in single quotes, so "File %1 missing" with
// {"a.txt"} gives "File 'a.txt' missing". The search resumes after the inserted text, which is the
// parameter plus two quotes long, so a mark inside a parameter is not replaced again.
inline std::u16string ReplaceParams(std::u16string Text, const std::vector<std::u16string>& Params) {
  for (size_t i = 0; i < Params.size(); ++i) {
    const std::u16string mark = u"%" + FromUtf8(std::to_string(i + 1));
    for (size_t p = Text.find(mark); p != std::u16string::npos;
         p = Text.find(mark, p + Params[i].size() + 2))
      Text.replace(p, mark.size(), u"'" + Params[i] + u"'");
  }
  return Text;
}
inline void Warning(const std::u16string& Text, const std::vector<std::u16string>& Params = {}) {
  LogAdd(ReplaceParams(Text, Params), mlWarning);
}
inline void Information(const std::u16string& Text) { LogAdd(Text, mlInformation); }
inline void LogException(const std::exception& E, const void*) {
  LogAdd(FromUtf8(E.what()), mlFatalError);
}
enum TMessageButton : uint8_t { mbOK, mbYes, mbYesToAll, mbRetry, mbIgnore, mbAbort, mbDelete, mbDeleteAll, mbNo, mbNoToAll, mbCancel };
inline std::function<TMessageButton(const std::u16string&)> ConfirmationHook;
// The offered buttons are ignored; only the hook decides.
inline TMessageButton Confirmation(const std::u16string& Text, std::initializer_list<TMessageButton>) {
  return ConfirmationHook ? ConfirmationHook(Text) : mbCancel;
}
inline void ErrorMsg(const std::u16string& Text) { LogAdd(Text, mlError); }
// Compares exactly, with case counting.
inline bool SameFileName(const std::u16string& A, const std::u16string& B) { return A == B; }
// Only control characters 7 to 13 and 27 and the backslash are escaped; every other character
// passes unchanged.
inline std::u16string AddEscape(const std::u16string& Text) {
  std::u16string r;
  for (char16_t c : Text) {
    switch (c) {
      case 7: r += u"\\a"; break;
      case 8: r += u"\\b"; break;
      case 9: r += u"\\t"; break;
      case 10: r += u"\\n"; break;
      case 11: r += u"\\v"; break;
      case 12: r += u"\\f"; break;
      case 13: r += u"\\r"; break;
      case 27: r += u"\\e"; break;
      case u'\\': r += u"\\\\"; break;
      default: r += c;
    }
  }
  return r;
}
// A backslash at the very end is dropped. An unknown escape gives the character after the
// backslash.
inline std::u16string RemoveEscape(const std::u16string& Text) {
  std::u16string r;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\\') { r += Text[i]; continue; }
    if (++i >= Text.size()) break;
    switch (Text[i]) {
      case u'a': r += char16_t(7); break;
      case u'b': r += char16_t(8); break;
      case u't': r += char16_t(9); break;
      case u'n': r += char16_t(10); break;
      case u'v': r += char16_t(11); break;
      case u'f': r += char16_t(12); break;
      case u'r': r += char16_t(13); break;
      case u'e': case u'E': r += char16_t(27); break;
      default: r += Text[i];
    }
  }
  return r;
}
// Reads the whole file as bytes. A leading UTF-8 byte-order mark selects UTF-8 for the rest,
// otherwise the ANSI reading. It is false only when the file cannot be opened.
inline bool ReadStringFromFile(const std::u16string& FileName, std::u16string& Text) {
  Text.clear();
  FILE* f = std::fopen(ToUtf8(FileName).c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  Text = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? FromUtf8(bytes.substr(3)) : FromAnsi(bytes);
  return true;
}
// Always writes a UTF-8 byte-order mark and the text. When the file already holds exactly these
// bytes it is not rewritten. The result is false when opening fails, fewer bytes are written or
// closing fails.
inline bool WriteStringToFile(const std::u16string& FileName, const std::u16string& Text) {
  const std::string bytes = "\xEF\xBB\xBF" + ToUtf8(Text);
  const std::string path = ToUtf8(FileName);
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::string old;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) old.append(buffer, n);
    std::fclose(f);
    if (old == bytes) return true;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
// These return the path unchanged, and the existence tests always report false.
inline std::u16string FullDir(const std::u16string& Path) { return Path; }
inline std::u16string ExpandDir(const std::u16string& Path) { return Path; }
inline bool FileExistsEx(const std::u16string&) { return false; }
inline bool DirectoryExistsEx(const std::u16string&) { return false; }

} // namespace lentiva::interim
