#pragma once
// Chess ratings: the rating difference for a score, the score for a difference,
// performance and rating change over a list of games.
#include <cstdint>

namespace lentiva {

// Entry i: the rating difference for a score of 1 - i/100; its negation the
// difference for a score of i/100.
extern const int32_t EloDifferenceTable[51];

// The rating difference for a score P (0..1), from the table in steps of 0.01;
// a P that is no number gives no number.
long double EloDifference(long double P);
// The score in steps of 0.01 whose difference lies nearest to D (the lowest of
// equally near scores); a D that is no number gives no number. A difference
// beyond the table counts as the table's end, so a huge one gives 0 or 1
// (an earlier form gave 0 for every difference above 2147483647).
long double EloResult(long double D);

void RegisterEloFunctions();

} // namespace lentiva
