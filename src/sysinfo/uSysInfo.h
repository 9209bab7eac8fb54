#pragma once
// What the program knows about the machine: processor identification and
// count, the measured processor clock, the processor usage, memory status and
// the operating-system version, in the one process-wide record SysInfo.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/uProcessor.h"
#include "platform/uSystem.h"

namespace lentiva {

struct TSysInfo {
  uint32_t CPU = 0;                          // identification leaf 1 EAX: stepping, model, family
  uint32_t CPU2 = 0;                         // identification leaf 1 EBX
  std::string CPUStr = std::string(12, ' '); // vendor text of leaf 0
  // The processor's name as the system reports it (/proc/cpuinfo); names the
  // processors the identification table has no row for.
  std::u16string ModelName;
  int32_t LogicalProcessorCount = 0;
  // Measured time-stamp counter rate in hertz, 0 when unknown. The burn
  // workers read it while the user-interface thread may measure it again.
  std::atomic<int64_t> CPUFrequency{0};
  int64_t CPUPower = 0;              // measured memory-write rate in bytes per second
  uint32_t PerformanceFrequency = 0; // low 32 bits of the timer frequency
  int32_t CPUUsage = 0;              // hundredths of a per cent, 0..10000
  TMemoryStatus MS;
  TOSVersion OS;
  // Where the measurement's block size comes from: the index k of the System
  // Info window's block-size list (block of 2^k 32-bit words, -1 when nothing
  // is selected). Null while that window does not exist: 2^14 words. Read
  // from SysInfo's only.
  std::function<int32_t()> MeasureBlockSizeIndex;
};

extern TSysInfo SysInfo;
// Select the processor-usage method and a button shape: both hold on Linux,
// which offers the counters of the newer method, so they are constants.
constexpr bool IsNT = true;
constexpr bool IsWin98Up = true;

void InitSysInfo();
void DoneSysInfo();

// Hundredths of a per cent of the processors' time spent working since the
// previous measurement; 0 at first.
int32_t GetCPUUsage();
int32_t GetProcessorCount();
bool CPUIDAvailable();
void FillCPUID(TSysInfo& Info);
void FillMemoryStatus(TSysInfo& Info);
// Measures the time-stamp counter rate and the memory-write rate, at real-time
// priority when the system allows it. Afterwards every thread of the process
// runs at the priority it had before (the class the user chose, the burn
// workers one step below it), not at the normal class: a measurement never
// changes the priority behind the user's back.
void MeasureCPUFrequency(TSysInfo& Info);
void FillDynamicInfo(TSysInfo& Info);

// The version as text: the Windows naming rules for a Windows record, the
// distribution and kernel for a Linux one.
std::u16string OSToStr(const TOSVersion& OS);

// Where the measurement's block size comes from is
// SysInfo.MeasureBlockSizeIndex.

// The usage rule, apart from where counter readings and times come from.
class TCPUUsageMeter {
public:
  // Now is a PerformanceCounter reading; Read fetches the counters and fails
  // when they cannot be read (the usage is then 0). Calls closer than 500
  // ticks to the last one return the last usage without reading anything.
  int32_t Sample(int64_t Now, const std::function<bool(TProcessorTimes&)>& Read);
  int32_t LastUsage() const { return FLastCPUUsage; }
  void Reset();

private:
  int32_t Measure(const TProcessorTimes& Times);

  int32_t FLastCPUUsage = 0;
  int64_t FLastCPUTime = 0;
  int64_t FPrevIdleTime = 0;
  int64_t FPrevSystemTime = 0;
};

} // namespace lentiva
