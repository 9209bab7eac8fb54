#pragma once
// Guards that put back what a test changes in the program's global state or
// in the environment when they go, however the test ends (a failed ASSERT
// returns early, and the next test must not inherit the change).
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace lentiva::test {

// A global variable, restored to the value it had when the guard was made.
template <class T> class TRestore {
public:
  explicit TRestore(T& Variable) : FVariable(Variable), FOld(Variable) {}
  TRestore(T& Variable, T NewValue) : TRestore(Variable) { FVariable = std::move(NewValue); }
  ~TRestore() { FVariable = std::move(FOld); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

private:
  T& FVariable;
  T FOld;
};

// An environment variable, set or removed again as it was.
class TRestoreEnv {
public:
  explicit TRestoreEnv(const char* Name) : FName(Name) {
    if (const char* v = std::getenv(Name)) FOld = v;
  }
  TRestoreEnv(const char* Name, const std::string& NewValue) : TRestoreEnv(Name) {
    setenv(Name, NewValue.c_str(), 1);
  }
  ~TRestoreEnv() {
    if (FOld)
      setenv(FName.c_str(), FOld->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }
  TRestoreEnv(const TRestoreEnv&) = delete;
  TRestoreEnv& operator=(const TRestoreEnv&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

} // namespace lentiva::test
