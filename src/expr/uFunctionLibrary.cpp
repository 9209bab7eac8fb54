#include "expr/uFunctionLibrary.h"

#include "expr/uEloFunctions.h"
#include "expr/uGoniometricFunctions.h"
#include "expr/uLogicFunctions.h"
#include "expr/uMathFunctions.h"
#include "expr/uNamespace.h"
#include "expr/uPhysicsFunctions.h"
#include "expr/uStatisticsFunctions.h"

namespace lentiva {

void RegisterAllFunctions() {
  // "plus" stands for the whole library: it is there exactly when registered.
  if (FindFunction(u"plus", 2)) return;
  RegisterMathFunctions();
  RegisterLogicFunctions();
  RegisterGoniometricFunctions();
  RegisterStatisticsFunctions();
  RegisterPhysicsFunctions();
  RegisterEloFunctions();
}

} // namespace lentiva
