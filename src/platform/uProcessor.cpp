#include "platform/uProcessor.h"

#include <cerrno>
#include <charconv>

#include <fcntl.h>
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

namespace {

// The next unsigned number from Pos on the same line; false at the line's end.
bool NextNumber(const std::string& Text, size_t& Pos, int64_t& Value) {
  while (Pos < Text.size() && Text[Pos] == ' ') ++Pos;
  const char* first = Text.data() + Pos;
  const char* last = Text.data() + Text.size();
  const auto [end, error] = std::from_chars(first, last, Value);
  if (error != std::errc() || end == first) return false;
  Pos = size_t(end - Text.data());
  return true;
}

} // namespace

bool ParseProcessorTimes(const std::string& Text, int64_t TicksPerSecond, TProcessorTimes& Times) {
  if (TicksPerSecond <= 0) return false;
  bool haveTotal = false;
  int64_t idle = 0, total = 0;
  int32_t processors = 0;
  for (size_t line = 0; line < Text.size();) {
    size_t next = Text.find('\n', line);
    if (next == std::string::npos) next = Text.size();
    if (Text.compare(line, 3, "cpu") == 0) {
      size_t pos = line + 3;
      if (pos < next && Text[pos] == ' ') {
        // user nice system idle iowait irq softirq steal; guest time is
        // already inside user and nice.
        int64_t v[8] = {};
        int n = 0;
        while (n < 8 && pos < next && NextNumber(Text, pos, v[n])) ++n;
        if (n < 4) return false;
        idle = v[3] + v[4];
        total = 0;
        for (int i = 0; i < n; ++i) total += v[i];
        haveTotal = true;
      } else if (pos < next) {
        ++processors;
      }
    }
    line = next + 1;
  }
  if (!haveTotal) return false;
  if (processors < 1) processors = 1;
  const int64_t unit = 10000000 / TicksPerSecond; // 100 ns units per clock tick
  Times.Idle = idle * unit;
  Times.Total = total * unit;
  Times.Processors = processors;
  return true;
}

std::string ParseProcessorModelName(const std::string& CpuInfo) {
  static const char* const Keys[] = {"model name", "cpu model", "Processor", "Hardware"};
  for (const char* key : Keys) {
    const std::string k = key;
    for (size_t line = 0; line < CpuInfo.size();) {
      size_t end = CpuInfo.find('\n', line);
      if (end == std::string::npos) end = CpuInfo.size();
      const size_t colon = CpuInfo.find(':', line);
      if (colon < end && CpuInfo.compare(line, k.size(), k) == 0 &&
          CpuInfo.find_first_not_of(" \t", line + k.size()) == colon) {
        const size_t first = CpuInfo.find_first_not_of(" \t", colon + 1);
        const size_t last = CpuInfo.find_last_not_of(" \t\r", end - 1);
        if (first < end && last != std::string::npos && last >= first)
          return CpuInfo.substr(first, last - first + 1);
      }
      line = end + 1;
    }
  }
  return {};
}

std::string ProcessorModelName() {
  const int fd = open("/proc/cpuinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // The first processor's entry is enough.
  std::string text(16384, '\0');
  size_t length = 0;
  while (length < text.size()) {
    const ssize_t n = read(fd, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += size_t(n);
  }
  close(fd);
  text.resize(length);
  return ParseProcessorModelName(text);
}

bool ReadProcessorTimes(TProcessorTimes& Times) {
  // Read once a second for the whole life of the program: the file stays
  // open, and only its processor lines, which come first, are read.
  static const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  static const int64_t ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (fd < 0) return false;
  std::string text(4096, '\0');
  size_t length = 0;
  for (;;) {
    const ssize_t n = pread(fd, text.data() + length, text.size() - length, off_t(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += size_t(n);
    // The lines after the processor lines start with other names.
    const size_t past = text.find("\nintr", 0);
    if (past < length) {
      length = past + 1;
      break;
    }
    if (length == text.size()) text.resize(text.size() * 2);
  }
  text.resize(length);
  return ParseProcessorTimes(text, ticksPerSecond, Times);
}

} // namespace lentiva
