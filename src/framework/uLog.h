#pragma once
// The program's log. Every Part logs through LogAdd and tests IsLogged before
// composing costly debug lines; both do nothing while AppLog does not exist.
#include <string>

#include "util/uTypes.h"

namespace lentiva {

// The abstract logger; TLog writes the program's log file.
class TLogger : public TObject {
public:
  virtual void Add(const std::u16string& Line, TMessageLevel MessageLevel) = 0;
  virtual void Add(double MessageDateTime, const std::u16string& Line,
                   TMessageLevel MessageLevel) = 0;
  virtual TMessageLevel LoggingLevel() const = 0;
};

// The application log; null until the log is started.
extern TLogger* AppLog;

void LogAdd(const std::u16string& Line, TMessageLevel MessageLevel);
bool IsLogged(TMessageLevel MessageLevel);

} // namespace lentiva
