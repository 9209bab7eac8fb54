#include "expr/uPhysicsFunctions.h"

#include "expr/uNamespace.h"

namespace lentiva {

namespace {

constexpr long double StandardGravity = 9.80665L; // m/s^2 at the surface
constexpr long double EarthRadius = 6378000.0L;   // m

// Gravity falls with the square of the distance from the centre.
void FnGravity(TVectorArgs Args, TVector& R) {
  if (Args.empty()) {
    R = One(StandardGravity);
    return;
  }
  const long double r = First(Args[0]);
  R.clear();
  if (r > 0) {
    const long double ratio = r / EarthRadius;
    R = One(StandardGravity / (ratio * ratio));
  }
}

} // namespace

void RegisterPhysicsFunctions() {
  RegisterFunction(u"Physics", u"Gravity", FnGravity,
                   u"https://en.wikipedia.org/wiki/Gravity_of_Earth");
}

} // namespace lentiva
