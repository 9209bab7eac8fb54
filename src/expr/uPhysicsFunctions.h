#pragma once
// The gravity of the earth at a distance from its centre.

namespace lentiva {

void RegisterPhysicsFunctions();

} // namespace lentiva
