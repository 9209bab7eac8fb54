/*
 * Fills the program's system-information record and formats the operating-system name for display.
 * Processor usage comes from differences between successive idle and total counter readings,
 * throttled per call. The clock frequency is measured by timing a fixed store loop against the
 * time-stamp counter under raised priority. InitSysInfo runs once during static initialisation: it
 * reads the OS version, starts the performance counter, fills the processor identity and sets the
 * usage baseline.
 */
#include "sysinfo/uSysInfo.h"

#include <memory>
#include <new>
#include <vector>

#include "engine/uMath.h"
#include "platform/uPriority.h"
#include "platform/uUnicode.h"
#include "util/uLogger.h"

namespace lentiva {

// StoreFrequency also updates the busy-wait pacing, but only for this record.
TSysInfo SysInfo;

namespace {

TCPUUsageMeter UsageMeter;
// Once set by a failed allocation, every later MeasureCPUFrequency returns at once.
bool MeasureFailed = false;

std::u16string Decimal(int64_t V) {
  return FromUtf8(std::to_string(V));
}

// (A * B) rounded-divided by C without overflowing the product.
int64_t ScaledRoundDiv(int64_t A, int64_t B, int64_t C) {
  // __int128 holds the full product; half of C is added away from zero, so the quotient rounds to
  // nearest.
  const __int128 p = __int128(A) * B, half = C / 2;
  return int64_t((p >= 0 ? p + half : p - half) / C);
}

} // namespace

// ---- Processor usage ------------------------------------------------------

void TCPUUsageMeter::Reset() {
  *this = TCPUUsageMeter();
}

// Within 500 counter units of the last reading the previous figure is returned without reading
// anything. A failed Read yields 0.
int32_t TCPUUsageMeter::Sample(int64_t Now, const std::function<bool(TProcessorTimes&)>& Read) {
  // If the counter ran backwards, the baseline is pulled back to Now so the throttle still works.
  if (Now < FLastCPUTime) FLastCPUTime = Now; // the counter went back
  if (Now < FLastCPUTime + 500) return FLastCPUUsage;
  if (Now > FLastCPUTime) {
    TProcessorTimes times;
    FLastCPUUsage = Read(times) ? Measure(times) : 0;
  }
  FLastCPUTime = Now;
  return FLastCPUUsage;
}

int32_t TCPUUsageMeter::Measure(const TProcessorTimes& Times) {
  // Idle time is summed over the processors and the elapsed time is per
  // processor, as the usage formula expects.
  const int32_t processors = Times.Processors > 0 ? Times.Processors : 1;
  // Total is summed over all processors; dividing it by their count gives elapsed time per
  // processor.
  const int64_t idle = Times.Idle, now = Times.Total / processors;
  int32_t usage = 0;
  // The first call only records the baseline and returns 0. Later, with 4 processors, an elapsed
  // time of 1000 and an idle increase of 1000 give an idle share of 100/4 = 25, so usage is 7500
  // hundredths of a per cent.
  if (FPrevIdleTime != 0) {
    const int64_t elapsed = now - FPrevSystemTime;
    // Within one clock tick of the counters nothing new is known: keep the
    // last figure and the baseline rather than divide by zero.
    if (elapsed <= 0) return FLastCPUUsage;
    const long double idleShare = (long double)(idle - FPrevIdleTime) / elapsed * 100;
    usage = RoundToInt32((100 - idleShare / processors) * 100);
    usage = ClampValue(0, usage, 10000);
  }
  FPrevIdleTime = idle;
  FPrevSystemTime = now;
  return usage;
}

int32_t GetCPUUsage() {
  return UsageMeter.Sample(PerformanceCounter(),
                           [](TProcessorTimes& Times) { return ReadProcessorTimes(Times); });
}

// ---- Identification ---------------------------------------------------------

int32_t GetProcessorCount() {
  return OnlineProcessorCount();
}

bool CPUIDAvailable() {
  return CpuIdSupported();
}

void FillCPUID(TSysInfo& Info) {
  Info.CPUStr.assign(12, ' ');
  TCpuIdRegisters r;
  if (CpuId(0, r)) {
    // The vendor text is built from EBX, EDX and ECX in that order, each taken low byte first.
    const uint32_t words[3] = {r.EBX, r.EDX, r.ECX};
    for (int w = 0; w < 3; ++w)
      for (int b = 0; b < 4; ++b) Info.CPUStr[w * 4 + b] = char((words[w] >> (8 * b)) & 0xFF);
    if (CpuId(1, r)) {
      Info.CPU = r.EAX;
      Info.CPU2 = r.EBX;
    }
  }
  Info.ModelName = FromUtf8(ProcessorModelName());
  Info.LogicalProcessorCount = GetProcessorCount();
}

// ---- Memory and clock -----------------------------------------------------

void FillMemoryStatus(TSysInfo& Info) {
  // If reading fails, the record is reset rather than left holding stale figures.
  if (!ReadMemoryStatus(Info.MS)) Info.MS = TMemoryStatus();
}

namespace {
// The program's own record also paces the busy wait.
void StoreFrequency(TSysInfo& Info, int64_t Frequency) {
  Info.CPUFrequency.store(Frequency);
  // The spin count is derived as a fixed fraction of the measured frequency.
  if (&Info == &SysInfo) Timing.BusyWaitSpins.store(Frequency / 40, std::memory_order_relaxed);
}
} // namespace

void MeasureCPUFrequency(TSysInfo& Info) {
  if (!CPUIDAvailable() || MeasureFailed) return;
  uint32_t mask = 16383;
  if (SysInfo.MeasureBlockSizeIndex) {
    const int32_t k = SysInfo.MeasureBlockSizeIndex();
    // An index k from 1 to 31 gives a block of 2^k words; any other value gives a mask of 0, so
    // every store hits one word.
    mask = k > 0 && k < 32 ? uint32_t((uint64_t(1) << k) - 1) : 0;
  }
  // Every thread goes back to what it ran at: the class the user chose and
  // the burn workers' step below it.
  const std::vector<TThreadPriority> before = ReadProcessPriorities();
  std::u16string error;
  // Raising priority reduces interruptions during the timed loop; if it fails, the measurement
  // still proceeds at the current priority.
  const bool realTime = SetProcessPriorityClass(pcRealTime, error);
  if (!realTime) LogAdd(u"Processor clock measured at the current priority: " + error, mlDebug);
  try {
    std::unique_ptr<uint32_t[]> block(new uint32_t[size_t(mask) + 1]);
    volatile uint32_t* words = block.get();
    const int64_t t0 = PerformanceCounter();
    const uint64_t c0 = ReadTimeStampCounter();
    // The volatile pointer keeps each store in the loop, so the loop cannot be optimised away.
    for (uint32_t n = 4194303; n >= 1; --n) words[n & mask] = n;
    const uint64_t c1 = ReadTimeStampCounter();
    const int64_t t1 = PerformanceCounter();
    const int64_t frequency = Timing.PerformanceFrequency.load();
    if (t1 - t0 <= 0) {
      StoreFrequency(Info, 0);
      Info.CPUPower = 0;
    } else {
      // A counter rate of 10,000,000 per second, 20,000 elapsed counts and 6,000,000 time-stamp
      // ticks give 6e6 × 1e7 / 2e4 = 3,000,000,000.
      StoreFrequency(Info, ScaledRoundDiv(int64_t(c1 - c0), frequency, t1 - t0));
      Info.CPUPower = ScaledRoundDiv(16777216, frequency, t1 - t0);
    }
  } catch (const std::bad_alloc&) {
    MeasureFailed = true;
    StoreFrequency(Info, 0);
    Info.CPUPower = 0;
  }
  // Priorities are restored only when they were actually raised.
  if (realTime && !RestoreProcessPriorities(before, error)) LogAdd(error, mlWarning);
}

void FillDynamicInfo(TSysInfo& Info) {
  FillMemoryStatus(Info);
  Info.CPUUsage = GetCPUUsage();
  MeasureCPUFrequency(Info);
}

// ---- Version --------------------------------------------------------------

namespace {

std::u16string WindowsName(const TOSVersion& OS) {
  const uint32_t major = OS.MajorVersion, minor = OS.MinorVersion;
  switch (OS.PlatformId) {
  case VerPlatformWin32s:
    return u"Win32";
  case VerPlatformWin32Windows:
    return major < 4 || (major == 4 && minor < 10) ? u"Windows 95" : u"Windows 98";
  case VerPlatformWin32NT:
    if (major <= 4) return u"Windows NT";
    if (major == 5) return minor == 0 ? u"Windows 2000" : u"Windows XP";
    return minor == 0 ? u"Windows Vista" : u"Windows 7";
  case VerPlatformWin32CE:
    return u"Windows CE";
  default:
    // An unknown id is shown as its value minus 2.
    return u"Unknown System " + Decimal(int64_t(OS.PlatformId) - 2);
  }
}

} // namespace

std::u16string OSToStr(const TOSVersion& OS) {
  if (OS.PlatformId == VerPlatformLinux)
    return OS.DistributionName + u" (Linux " + OS.KernelRelease +
           (OS.Machine.empty() ? u"" : u" " + OS.Machine) + u")";
  // The service-pack text is cut to 128 characters.
  return WindowsName(OS) + u" (Build " + Decimal(OS.MajorVersion) + u"." +
         Decimal(OS.MinorVersion) + u"." + Decimal(OS.BuildNumber) + u" " +
         OS.CSDVersion.substr(0, 128) + u")";
}

// ---- Start-up and shutdown ------------------------------------------------

void InitSysInfo() {
  ReadOSVersion(SysInfo.OS);
  InitPerformanceCounter();
  FillCPUID(SysInfo);
  // InitPerformanceCounter must run before this line, or the rate copied here is not yet set.
  SysInfo.PerformanceFrequency = uint32_t(uint64_t(Timing.PerformanceFrequency.load()));
  UsageMeter.Reset();
  // Sets the usage baseline, so the next call already reports a real difference.
  GetCPUUsage();
}

// Nothing to release: the counters of /proc/stat need no statistics session.
void DoneSysInfo() {}

namespace {
// The unit's start-up.
[[maybe_unused]] const bool SysInfoInitialised = (InitSysInfo(), true);
} // namespace

} // namespace lentiva
