#pragma once
// Means, extremes, spread and random numbers over any number of arguments.

namespace lentiva {

void RegisterStatisticsFunctions();

} // namespace lentiva
