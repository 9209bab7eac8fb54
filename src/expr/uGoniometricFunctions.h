#pragma once
// PI and the circular and hyperbolic functions with their inverses.
#include <cstdint>

#include "expr/uExpressionState.h"

namespace lentiva {

extern const char16_t* const AngleUnitNames[4];

// The unit of the angles the functions take and return is
// ExpressionState.AngleUnit.

// An angle in the unit times its factor is the angle in radians.
long double AngleFactor(TAngleUnit Unit);

void RegisterGoniometricFunctions();

} // namespace lentiva
