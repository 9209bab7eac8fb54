#include "expr/uEloFunctions.h"

#include <algorithm>
#include <cmath>

#include "expr/uNamespace.h"

namespace lentiva {

const int32_t EloDifferenceTable[51] = {
    765, 677, 589, 538, 501, 470, 444, 422, 401, 383, 368, 351, 336, 322, 309, 296, 284,
    273, 262, 251, 240, 230, 220, 211, 202, 193, 184, 175, 166, 158, 149, 141, 133, 125,
    117, 110, 102, 95,  87,  80,  72,  65,  57,  50,  43,  36,  29,  21,  14,  7,   0};

long double EloDifference(long double P) {
  // A score that is no number has no difference; it must not reach the table.
  if (std::isnan(P)) return P;
  if (P <= 0) return -EloDifferenceTable[0];
  if (P >= 1) return EloDifferenceTable[0];
  const int32_t i = RoundHalfAway32(100 * P);
  if (P < 0.5L) return -EloDifferenceTable[i];
  return EloDifferenceTable[100 - i];
}

long double EloResult(long double D) {
  if (std::isnan(D)) return D;
  // Every difference of the table lies within 765 of 0, so the nearest score
  // of a larger distance is that of 766; without the clamp a distance beyond
  // the starting best would never be taken and every huge difference gave 0.
  D = std::clamp(D, -766.0L, 766.0L);
  long double best = 2147483647.0L;
  long double result = 0;
  for (int32_t i = 0; i <= 100; ++i) {
    const long double p = i / 100.0L;
    const long double distance = std::fabs(EloDifference(p) - D);
    if (distance < best) {
      best = distance;
      result = p;
    }
  }
  return result;
}

namespace {

const char16_t* const Chess = u"Chess";

// R of the rating sums: infinities and values that are no number stay as they
// are (so the reader reports them) instead of saturating to a rating.
long double RoundRating(long double X) {
  return std::isfinite(X) ? (long double)RoundHalfAway64(X) : X;
}

// Opponents' ratings followed by a score: their average plus the difference.
void FnElo(TVectorArgs Args, TVector& R) {
  R.clear();
  const size_t n = Args.size();
  if (n == 0) return;
  if (n == 1) {
    R = One(EloDifference(First(Args[0])));
    return;
  }
  long double ratings = 0;
  for (size_t i = 0; i + 1 < n; ++i) ratings += First(Args[i]);
  R = One((ratings + EloDifference(First(Args[n - 1]))) / (n - 1));
}

void FnArcElo(TVectorArgs Args, TVector& R) {
  long double d = 0;
  for (const TVector& a : Args) d += First(a);
  R = One(EloResult(d));
}

// Odd counts: (your rating; opponent; result; ...) give the performance.
// Even counts: (coefficient; your rating; opponent; result; ...) give the
// rating change, an opponent more than 300 below counting as 300 below.
void FnEloGames(TVectorArgs Args, TVector& R) {
  R.clear();
  const size_t n = Args.size();
  if (n < 3) return;
  const bool performance = n % 2 == 1;
  const long double own = First(Args[1]);
  const size_t firstRating = performance ? 1 : 2;
  int32_t games = 0;
  long double ratingSum = 0, resultSum = 0;
  for (size_t i = firstRating; i + 1 < n; i += 2) {
    long double rating = First(Args[i]);
    if (rating <= 0) continue;
    if (!performance && rating < own - 300) rating = own - 300;
    ++games;
    ratingSum += rating;
    resultSum += First(Args[i + 1]);
  }
  if (games == 0) return;
  const long double average = RoundRating(ratingSum / games);
  if (performance) {
    R = One(average + EloDifference(resultSum / games));
    return;
  }
  const long double expected = RoundRating(EloResult(own - average) * games * 100) / 100.0L;
  R = One(RoundRating(First(Args[0])) * (resultSum - expected));
}

} // namespace

void RegisterEloFunctions() {
  const std::u16string link = u"https://en.wikipedia.org/wiki/Elo_rating_system";
  RegisterFunction(Chess, u"Elo", FnElo, u"Probably Elo difference for result <0..1>. " + link);
  RegisterFunction(Chess, u"ArcElo", FnArcElo,
                   u"Probably result <0..1> for Elo difference. " + link);
  RegisterFunction(Chess, u"EloC", FnEloGames,
                   u"([Coef.]; Your elo; 1st opponent elo; 1st opponent result; 2nd opponent "
                   u"elo; 2nd opponent result...)");
  RegisterFunction(Chess, u"EloDif", FnEloGames,
                   u"Return elo difference (Coef.; Your elo; 1st opponent elo; 1st opponent "
                   u"result; 2nd opponent elo; 2nd opponent result...) " +
                       link);
  RegisterFunction(Chess, u"EloPerfo", FnEloGames,
                   u"Return Elo performance (Your elo; 1st opponent elo; 1st opponent result; "
                   u"2nd opponent elo; 2nd opponent result...) " +
                       link);
}

} // namespace lentiva
