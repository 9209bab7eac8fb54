#pragma once
// A shared library the program can do without, loaded when it is first
// needed instead of at start-up: a run that never downloads or plays a sound
// neither maps the library nor the libraries it needs itself, which keeps
// the program's start-up short and its memory small.
//
// A library once loaded stays loaded for the life of the process, since
// threads it started may still run its code when the program ends.
#include <initializer_list>
#include <string>

namespace lentiva {

class TSharedLibrary {
public:
  // Loads the first of Names (the names distributions give the library) that
  // loads; What names the library in the problem text.
  TSharedLibrary(std::initializer_list<const char*> Names, std::string What);

  // Points Function at the library's function Name; a missing function makes
  // the library unusable and is told in Problem.
  template <typename T> void Resolve(const char* Name, T& Function) {
    Function = reinterpret_cast<T>(Symbol(Name));
  }

  bool Usable() const { return FProblem.empty(); }
  // Why the library cannot be used: "<What> cannot be loaded: <reason>" or
  // "<What> lacks the function <name>"; empty when it can.
  const std::string& Problem() const { return FProblem; }

private:
  void* FHandle = nullptr;
  std::string FWhat;
  std::string FProblem;
  void* Symbol(const char* Name);
};

} // namespace lentiva
