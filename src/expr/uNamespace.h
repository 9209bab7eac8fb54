#pragma once
// The process-wide registry of the names an expression may call. Filled once at
// start-up by the function library, read by the parser and the evaluator.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/uVector.h"

namespace lentiva {

// Callables by their number of fixed arguments; the last form takes any number.
using TFunction0 = void (*)(TVector& Result);
using TFunction1 = void (*)(const TVector& A, TVector& Result);
using TFunction2 = void (*)(const TVector& A, const TVector& B, TVector& Result);
using TFunction3 = void (*)(const TVector& A, const TVector& B, const TVector& C, TVector& Result);
using TFunctionN = void (*)(TVectorArgs Args, TVector& Result);

// Which member is meant follows from the entry's ArgCount (-1: F).
union TFunctionAddress {
  TFunction0 F0;
  TFunction1 F1;
  TFunction2 F2;
  TFunction3 F3;
  TFunctionN FN;
};

struct TFunction {
  std::u16string Name;
  std::u16string Group;
  int32_t ArgCount; // 0..3 fixed arguments, -1 any number
  TFunctionAddress Address;
  std::u16string Description;
};

// The registry's table size: a name lives in slot FunctionKey mod this.
constexpr uint32_t FunctionSlots = 10240;

// The key of a name: the string hash of the name in capitals, so names match
// without regard to case.
uint32_t FunctionKey(std::u16string_view Name);

// A later registration in the same slot replaces the earlier entry.
void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction0 Address,
                      std::u16string_view Description);
void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction1 Address,
                      std::u16string_view Description);
void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction2 Address,
                      std::u16string_view Description);
void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction3 Address,
                      std::u16string_view Description);
void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunctionN Address,
                      std::u16string_view Description);

// The entry of Name taking ArgCount arguments (-1: any); an entry taking any
// number matches every count. Null when there is none.
const TFunction* FindFunction(std::u16string_view Name, int32_t ArgCount);

// The value of Name applied to Args; an empty vector when no entry takes that
// many arguments or the entry has no callable.
TVector CallFunction(std::u16string_view Name, TVectorArgs Args);

// Every entry of the registry, in slot order.
std::vector<const TFunction*> RegisteredFunctions();

// Empties the registry (at shutdown, and for tests that register their own).
void ReleaseFunctions();

} // namespace lentiva
