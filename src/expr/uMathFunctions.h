#pragma once
// The variable x, the conditional test, the arithmetic entries and the speed of
// light: the names behind the operators "+", "-", "*", "/", "^", "!", the
// comparisons and "not".
#include "expr/uVector.h"

namespace lentiva {

// Factorial of V: Γ(V + 1) for a value with a fraction, plus infinity above
// 1754 (the largest factorial within the extended range), 1 for a negative
// integral value.
long double Factorial(long double V);
// Γ(X); a pole or a result beyond the double range is a floating-point fault.
long double Gamma(long double X);

void RegisterMathFunctions();

} // namespace lentiva
