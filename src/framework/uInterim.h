#pragma once
// Stand-ins for the message and path services until their modules land on
// this branch; removed when they are merged.
#include <exception>
#include <functional>
#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/uLog.h"
#include "platform/uUnicode.h"

namespace lentiva::interim {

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
inline TMessageButton Confirmation(const std::u16string& Text, std::initializer_list<TMessageButton>) {
  return ConfirmationHook ? ConfirmationHook(Text) : mbCancel;
}
inline void ErrorMsg(const std::u16string& Text) { LogAdd(Text, mlError); }
inline bool SameFileName(const std::u16string& A, const std::u16string& B) { return A == B; }
inline std::u16string FullDir(const std::u16string& Path) { return Path; }
inline std::u16string ExpandDir(const std::u16string& Path) { return Path; }
inline bool FileExistsEx(const std::u16string&) { return false; }
inline bool DirectoryExistsEx(const std::u16string&) { return false; }

} // namespace lentiva::interim
