#pragma once
// PI and the circular and hyperbolic functions with their inverses.
#include <cstdint>

namespace lentiva {

enum TAngleUnit : uint8_t { auRadians, auGrads, auTurns, auDegrees };
extern const char16_t* const AngleUnitNames[4];

// The unit of the angles the functions take and return; radians, and nothing
// in the program changes it.
extern TAngleUnit AngleUnit;

// An angle in the unit times its factor is the angle in radians.
long double AngleFactor(TAngleUnit Unit);

void RegisterGoniometricFunctions();

} // namespace lentiva
