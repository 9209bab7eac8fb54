#pragma once
// The growth rule of the program's dynamic arrays, below every folder that
// keeps one; the timing and numeric helpers (engine/uMath) offer it as well.
#include <cstdint>

namespace lentiva {

// The smallest K with 2^K >= N; -1 for 0.
int BitsNeeded(uint32_t N);

// The growth rule of the program's dynamic arrays. When Wanted exceeds
// Allocated, Wanted becomes the next power of two (at least 8) and the result
// is true (reallocate). Otherwise true only when everything should be released
// (Wanted 0 with a block allocated).
bool GrowCapacity(int32_t Allocated, int32_t& Wanted);

} // namespace lentiva
