#pragma once
// Types shared by every subsystem.
#include <cstdint>
#include <string>

namespace lentiva {

// Severity of a log line, a message or a parser message; ordered, a log writes
// the lines at or above its level.
enum TMessageLevel : uint8_t {
  mlConfirmation,
  mlDebug,
  mlInformation,
  mlWarning,
  mlError,
  mlFatalError,
  mlNone
};
constexpr int MessageLevelCount = 7;

// Display names; the log uses the first letter of each as the line's type.
extern const char16_t* const MessageLevelNames[MessageLevelCount];

// The root of the program's object classes: owning containers free their
// objects through the virtual destructor and describe them through ToString.
class TObject {
public:
  virtual ~TObject() = default;
  virtual std::u16string ToString() const;
};

} // namespace lentiva
