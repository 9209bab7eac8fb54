#pragma once
// The logic constants and the bitwise folds over any number of arguments.

namespace lentiva {

void RegisterLogicFunctions();

} // namespace lentiva
