#include "framework/uLog.h"

namespace lentiva {

TLogger* AppLog = nullptr;

void LogAdd(const std::u16string& Line, TMessageLevel MessageLevel) {
  if (AppLog) AppLog->Add(Line, MessageLevel);
}

bool IsLogged(TMessageLevel MessageLevel) {
  return AppLog && MessageLevel >= AppLog->LoggingLevel();
}

} // namespace lentiva
