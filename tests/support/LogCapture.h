#pragma once
// Installs itself as the application log for the life of a test and keeps
// every line, so tests can see warnings and refusals that only reach the log.
#include <mutex>
#include <string>
#include <vector>

#include "framework/uLog.h"

namespace lentiva::test {

class TLogCapture : public TLogger {
public:
  struct TLine {
    std::u16string Text;
    TMessageLevel Level;
  };

  TLogCapture() : FPrevious(ExchangeAppLog(this)) {}
  ~TLogCapture() override { ExchangeAppLog(FPrevious); }

  void Add(const std::u16string& Line, TMessageLevel MessageLevel) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FLines.push_back({Line, MessageLevel});
  }
  void Add(double, const std::u16string& Line, TMessageLevel MessageLevel) override {
    Add(Line, MessageLevel);
  }
  TMessageLevel LoggingLevel() const override { return mlConfirmation; }

  void Clear() {
    std::lock_guard<std::mutex> lock(FMutex);
    FLines.clear();
  }
  std::vector<TLine> Lines() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLines;
  }
  // The texts logged at Level, in order.
  std::vector<std::u16string> At(TMessageLevel Level) const {
    std::vector<std::u16string> texts;
    for (const auto& l : Lines())
      if (l.Level == Level) texts.push_back(l.Text);
    return texts;
  }
  bool Contains(const std::u16string& Part) const {
    for (const auto& l : Lines())
      if (l.Text.find(Part) != std::u16string::npos) return true;
    return false;
  }
  // Some line logged at Level holds Part.
  bool Has(const std::u16string& Part, TMessageLevel Level) const {
    for (const auto& l : Lines())
      if (l.Level == Level && l.Text.find(Part) != std::u16string::npos) return true;
    return false;
  }

private:
  mutable std::mutex FMutex;
  std::vector<TLine> FLines;
  // Last: installing the capture makes it reachable from running threads,
  // so everything they use is constructed before.
  TLogger* FPrevious;
};

} // namespace lentiva::test
