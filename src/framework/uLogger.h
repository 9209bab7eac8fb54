#pragma once
// The abstract logger: what every part needs to hand a line to the log.
#include <string>

#include "util/uTypes.h"

namespace lentiva {

class TLogger : public TObject {
public:
  // Adds the line with the current local date-time.
  virtual void Add(const std::u16string& Line, TMessageLevel MessageLevel) = 0;
  virtual void Add(double MessageDateTime, const std::u16string& Line,
                   TMessageLevel MessageLevel) = 0;
  // Lines below this level are dropped.
  virtual TMessageLevel LoggingLevel() const = 0;
};

} // namespace lentiva
