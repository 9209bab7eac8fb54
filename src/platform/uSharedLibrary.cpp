/*
 * Loads a shared library by trying each given name in turn and looks up its functions, keeping in
 * one problem text the first reason the library cannot be used.
 */
#include "platform/uSharedLibrary.h"

#include <dlfcn.h>

namespace lentiva {

TSharedLibrary::TSharedLibrary(std::initializer_list<const char*> Names, std::string What)
    : FWhat(std::move(What)) {
  std::string why;
  for (const char* name : Names) {
    if ((FHandle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return;
    // The first name's reason tells the most: later names are rarer spellings.
    if (why.empty())
      if (const char* error = dlerror()) why = error;
  }
  FProblem = FWhat + " cannot be loaded" + (why.empty() ? std::string() : ": " + why);
}

void* TSharedLibrary::Symbol(const char* Name) {
  if (!FHandle) return nullptr;
  dlerror();
  void* symbol = dlsym(FHandle, Name);
  // Only the first missing function is named; later misses leave that text as it is.
  if (!symbol && FProblem.empty()) FProblem = FWhat + " lacks the function " + Name;
  return symbol;
}

} // namespace lentiva
