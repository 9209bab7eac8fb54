#include "util/uGrowth.h"

namespace lentiva {

int BitsNeeded(uint32_t N) {
  if (N == 0) return -1;
  int k = 0;
  while (k < 32 && (uint64_t(1) << k) < N) ++k;
  return k;
}

bool GrowCapacity(int32_t Allocated, int32_t& Wanted) {
  if (Wanted > Allocated) {
    const int k = BitsNeeded(uint32_t(Wanted));
    // 2^31 does not fit a signed count; the caller's allocation fails cleanly instead.
    const int64_t room = k >= 31 ? INT32_MAX : (int64_t(1) << k);
    Wanted = int32_t(room < 8 ? 8 : room);
    return true;
  }
  return Wanted == 0 && Allocated > 0;
}

} // namespace lentiva
