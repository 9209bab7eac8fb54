#include "platform/uProcessor.h"

#include <sstream>

#include <unistd.h>

#include "platform/uSystem.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define LENTIVA_X86 1
#endif

namespace lentiva {

bool CpuIdSupported() {
#ifdef LENTIVA_X86
  // On 32-bit processors this tests whether the identification flag can change.
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

bool CpuId(uint32_t Leaf, TCpuIdRegisters& R) {
  R = TCpuIdRegisters();
#ifdef LENTIVA_X86
  return __get_cpuid(Leaf, &R.EAX, &R.EBX, &R.ECX, &R.EDX) != 0;
#else
  (void)Leaf;
  return false;
#endif
}

uint64_t ReadTsc() {
#ifdef LENTIVA_X86
  return __rdtsc();
#else
  return 0;
#endif
}

int32_t OnlineProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : int32_t(n);
}

bool ParseProcessorTimes(const std::string& Text, int64_t TicksPerSecond, TProcessorTimes& Times) {
  if (TicksPerSecond <= 0) return false;
  std::istringstream in(Text);
  std::string line;
  bool haveTotal = false;
  int64_t idle = 0, total = 0;
  int32_t processors = 0;
  while (std::getline(in, line)) {
    if (line.compare(0, 3, "cpu") != 0) continue;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "cpu") {
      // user nice system idle iowait irq softirq steal; guest time is already
      // inside user and nice.
      int64_t v[8] = {};
      int n = 0;
      while (n < 8 && fields >> v[n]) ++n;
      if (n < 4) return false;
      idle = v[3] + v[4];
      total = 0;
      for (int i = 0; i < n; ++i) total += v[i];
      haveTotal = true;
    } else if (name.size() > 3) {
      ++processors;
    }
  }
  if (!haveTotal) return false;
  if (processors < 1) processors = 1;
  const int64_t unit = 10000000 / TicksPerSecond; // 100 ns units per clock tick
  Times.Idle = idle * unit;
  Times.Total = total * unit;
  Times.Processors = processors;
  return true;
}

bool ReadProcessorTimes(TProcessorTimes& Times) {
  std::string text;
  return ReadSystemFile("/proc/stat", text) &&
         ParseProcessorTimes(text, sysconf(_SC_CLK_TCK), Times);
}

} // namespace lentiva
