#include "engine/uBurnControl.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <pthread.h>

#include "platform/uAffinity.h"

namespace lentiva {

namespace {
std::mutex ChoiceLock; // guards Chosen, EverChosen and Failure
std::vector<int32_t> Chosen;
bool EverChosen = false;
std::u16string Failure;
// Whether this thread's mask differs from the process's own.
thread_local bool Pinned = false;
} // namespace

void SetBurnProcessors(const std::vector<int32_t>& CPUs) {
  std::lock_guard<std::mutex> lock(ChoiceLock);
  Chosen = CPUs;
  if (!CPUs.empty()) EverChosen = true;
}

std::vector<int32_t> BurnProcessors() {
  std::lock_guard<std::mutex> lock(ChoiceLock);
  return Chosen;
}

void PinBurnThread() {
  std::vector<int32_t> cpus;
  {
    std::lock_guard<std::mutex> lock(ChoiceLock);
    if (!EverChosen) return;
    cpus = Chosen;
  }
  if (cpus.empty() && !Pinned) return;
  std::u16string error;
  if (SetThreadAffinity(pthread_self(), cpus, error)) {
    Pinned = !cpus.empty();
    return;
  }
  std::lock_guard<std::mutex> lock(ChoiceLock);
  Failure = error;
}

std::u16string BurnAffinityFailure() {
  std::lock_guard<std::mutex> lock(ChoiceLock);
  std::u16string failure;
  failure.swap(Failure);
  return failure;
}

int32_t TShareMeter::Sample(const std::vector<int64_t>& Times, int64_t Now, int32_t Burners) {
  const bool comparable = !FTimes.empty() && FTimes.size() == Times.size() && Now > FNow;
  int64_t used = 0;
  if (comparable)
    for (size_t i = 0; i < Times.size(); ++i) used += Times[i] - FTimes[i];
  const int64_t elapsed = Now - FNow;
  FTimes = Times;
  FNow = Now;
  if (!comparable || Burners <= 0 || used < 0) return -1;
  const double share = 1000.0 * double(used) / (double(elapsed) * Burners);
  return int32_t(std::lround(std::clamp(share, 0.0, 1000.0)));
}

void TShareMeter::Reset() {
  FTimes.clear();
  FNow = 0;
}

int32_t THoldController::Step(int32_t Target, int32_t Usage, int32_t Share, int32_t Burners,
                              int32_t Processors) {
  if (Burners <= 0 || Processors <= 0) return std::clamp(Share, 0, 1000);
  // The error in per mille of the machine, turned into per mille of the
  // burning threads' share.
  const double error = double(Target) - Usage / 10.0;
  const double step = Gain * error * Processors / std::min(Burners, Processors);
  return int32_t(std::lround(std::clamp(Share + step, 0.0, 1000.0)));
}

} // namespace lentiva
