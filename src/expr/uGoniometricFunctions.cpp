/*
 * Registers PI and the circular and hyperbolic functions, converting between the angle unit in
 * ExpressionState.AngleUnit and radians. AngleFactor gives the radians in one unit. FromAngle
 * multiplies the first argument by that factor before calling the wrapped function, and ToAngle
 * divides the function's radian result by it. Both read the unit on every call, so a new unit
 * applies to the next evaluation without registering anything again.
 */
#include "expr/uGoniometricFunctions.h"

#include <cmath>

#include "expr/uNamespace.h"

namespace lentiva {

const char16_t* const AngleUnitNames[4] = {u"Radians", u"Grads", u"Turns", u"Degrees"};

long double AngleFactor(TAngleUnit Unit) {
  switch (Unit) {
  case auGrads:
    // Radians per grad are pi/200, so 100 grads times this factor gives pi/2.
    return 0.015707963267948966192L;
  case auTurns:
    // One turn is 2*pi radians, so 0.25 turns gives pi/2.
    return 6.283185307179586477L;
  case auDegrees:
    // Radians per degree are pi/180, so 90 degrees times this factor gives pi/2.
    return 0.017453292519943295769L;
  default:
    // Radians, and any value outside the enumeration, use the angle unchanged.
    return 1;
  }
}

namespace {

// The argument is converted to radians first (hyperbolic functions included),
// then the function is applied to the first element.
template <long double (*F)(long double)> void FromAngle(const TVector& A, TVector& R) {
  const long double factor = AngleFactor(ExpressionState.AngleUnit);
  // Radians skip the multiplication, so the argument reaches the function exactly as given. The
  // hyperbolic functions and their inverses are scaled as well, so in degrees Sinh(90) computes
  // sinh(pi/2).
  R = One(F(factor == 1 ? First(A) : First(A) * factor));
}

// The result is an angle, returned in the unit.
template <long double (*F)(long double)> void ToAngle(const TVector& A, TVector& R) {
  const long double factor = AngleFactor(ExpressionState.AngleUnit);
  const long double r = F(First(A));
  // The inverse functions work in radians and are converted back: in degrees ArcSin(1) gives pi/2,
  // and pi/2 divided by the degree factor is 90.
  R = One(factor == 1 ? r : r / factor);
}

long double Sin(long double X) {
  return std::sin(X);
}
long double Cos(long double X) {
  return std::cos(X);
}
long double Tan(long double X) {
  return std::tan(X);
}
long double Sinh(long double X) {
  return std::sinh(X);
}
long double Cosh(long double X) {
  return std::cosh(X);
}
long double Tanh(long double X) {
  return std::tanh(X);
}
long double ArcSinh(long double X) {
  return std::asinh(X);
}
long double ArcCosh(long double X) {
  return std::acosh(X);
}
long double ArcTanh(long double X) {
  return std::atanh(X);
}
long double ArcSin(long double X) {
  return std::asin(X);
}
long double ArcCos(long double X) {
  return std::acos(X);
}

void FnPI(TVector& R) {
  R = One(3.1415926535897932385L);
}

} // namespace

void RegisterGoniometricFunctions() {
  const char16_t* group = u"Goniometic";
  const std::u16string wiki = u"https://en.wikipedia.org/wiki/";
  const std::u16string trig = wiki + u"Trigonometric_functions";
  const std::u16string hyper = wiki + u"Hyperbolic_functions";
  RegisterFunction(group, u"PI", FnPI, wiki + u"Pi");
  RegisterFunction(group, u"Sin", FromAngle<Sin>, trig);
  RegisterFunction(group, u"Cos", FromAngle<Cos>, trig);
  RegisterFunction(group, u"Tan", FromAngle<Tan>, trig);
  RegisterFunction(group, u"Sinh", FromAngle<Sinh>, hyper);
  RegisterFunction(group, u"Cosh", FromAngle<Cosh>, hyper);
  RegisterFunction(group, u"Tanh", FromAngle<Tanh>, hyper);
  RegisterFunction(group, u"ArcSinh", FromAngle<ArcSinh>, wiki + u"Inverse_hyperbolic_functions");
  RegisterFunction(group, u"ArcCosh", FromAngle<ArcCosh>, wiki + u"Inverse_hyperbolic_functions");
  RegisterFunction(group, u"ArcTanh", FromAngle<ArcTanh>, wiki + u"Inverse_hyperbolic_functions");
  RegisterFunction(group, u"ArcSin", ToAngle<ArcSin>, wiki + u"Inverse_trigonometric_functions");
  RegisterFunction(group, u"ArcCos", ToAngle<ArcCos>, wiki + u"Inverse_trigonometric_functions");
}

} // namespace lentiva
