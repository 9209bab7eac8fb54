/*
 * Gathers memory and operating-system facts on Linux from /proc, getrlimit, uname and the
 * os-release file, and fills the TMemoryStatus and TOSVersion records. Reading and parsing are
 * kept apart. ReadMemoryStatus and ReadOSVersion make the file and system calls, then pass the raw
 * text to ParseMemoryStatus, ParseKernelRelease and ParseOSReleaseName, which can also be fed text
 * directly. FindKilobytes is the shared scanner for the "Key: value kB" lines of /proc files.
 */
#include "platform/uSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sys/resource.h>
#include <sys/utsname.h>

#include "platform/uUnicode.h"

namespace lentiva {

std::string SystemErrorText(int Code) {
  char buf[256];
  // GNU strerror_r returns the text, which need not be in buf.
  return strerror_r(Code, buf, sizeof buf);
}

bool ReadSystemFile(const char* Path, std::string& Text) {
  Text.clear();
  // The "e" in the mode opens the file close-on-exec, so it does not leak into child processes.
  FILE* f = std::fopen(Path, "re");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) Text.append(buffer, n);
  std::fclose(f);
  return true;
}

namespace {

// The kB value of "Key:" in a /proc file, in bytes; false when absent.
bool FindKilobytes(const std::string& Text, const std::string& Key, uint64_t& Bytes) {
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    // A line matches only when the key is followed at once by a colon, so "Mem" never matches
    // "MemTotal:"; the size test keeps the index inside the line.
    if (line.compare(0, Key.size(), Key) != 0 || line.size() <= Key.size() ||
        line[Key.size()] != ':')
      continue;
    // strtoull skips the spaces and stops at " kB": "MemTotal:  16384 kB" gives 16384 * 1024 =
    // 16777216 bytes.
    Bytes = std::strtoull(line.c_str() + Key.size() + 1, nullptr, 10) * 1024;
    return true;
  }
  return false;
}

// The address space a process may use: its limit, else the 47-bit user half.
uint64_t AddressSpaceSize() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return uint64_t(limit.rlim_cur);
  return sizeof(void*) == 8 ? uint64_t(1) << 47 : uint64_t(3) << 30;
}

std::string Unquote(std::string V) {
  // Only a matching pair of outer quotes is removed; a value such as 'x or a lone quote stays as
  // it is.
  if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front())
    V = V.substr(1, V.size() - 2);
  return V;
}

} // namespace

bool ParseMemoryStatus(const std::string& MemInfo, uint64_t AddressSpace, uint64_t VmSize,
                       TMemoryStatus& S) {
  uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
  if (!FindKilobytes(MemInfo, "MemTotal", total)) return false;
  if (!FindKilobytes(MemInfo, "MemAvailable", available)) {
    // Kernels before 3.14 lack the estimate; free and cache come closest.
    uint64_t free = 0, buffers = 0, cached = 0;
    FindKilobytes(MemInfo, "MemFree", free);
    FindKilobytes(MemInfo, "Buffers", buffers);
    FindKilobytes(MemInfo, "Cached", cached);
    available = free + buffers + cached;
  }
  // Clamping keeps total - available below from wrapping around.
  if (available > total) available = total;
  FindKilobytes(MemInfo, "SwapTotal", swapTotal);
  FindKilobytes(MemInfo, "SwapFree", swapFree);
  S.Length = sizeof(TMemoryStatus);
  S.TotalPhys = total;
  S.AvailPhys = available;
  // For example, a total of 8 GiB with 2 GiB available gives 6 * 100 / 8 = 75 per cent; a zero
  // total gives 0 instead of a division by zero.
  S.MemoryLoad = total ? uint32_t((total - available) * 100 / total) : 0;
  S.TotalPageFile = total + swapTotal;
  S.AvailPageFile = available + swapFree;
  S.TotalVirtual = AddressSpace;
  // Mapped bytes at or beyond the address space give 0 rather than an unsigned wrap.
  S.AvailVirtual = VmSize < AddressSpace ? AddressSpace - VmSize : 0;
  return true;
}

bool ReadMemoryStatus(TMemoryStatus& Status) {
  std::string memInfo, self;
  if (!ReadSystemFile("/proc/meminfo", memInfo)) return false;
  uint64_t vmSize = 0;
  // VmSize is optional: without it vmSize stays 0 and the whole address space counts as available.
  if (ReadSystemFile("/proc/self/status", self)) FindKilobytes(self, "VmSize", vmSize);
  return ParseMemoryStatus(memInfo, AddressSpaceSize(), vmSize, Status);
}

void ParseKernelRelease(const std::string& Release, TOSVersion& V) {
  uint32_t parts[3] = {0, 0, 0};
  size_t i = 0;
  // Reads at most three numbers separated by dots and stops at the first other character; a dot is
  // consumed only after the first two. For "6.1-rc3" the parts become 6, 1 and 0, and i stops at
  // the '-', which leaves "-rc3" as the service text.
  for (int k = 0; k < 3; ++k) {
    if (i >= Release.size() || Release[i] < '0' || Release[i] > '9') break;
    while (i < Release.size() && Release[i] >= '0' && Release[i] <= '9')
      parts[k] = parts[k] * 10 + uint32_t(Release[i++] - '0');
    if (k < 2 && i < Release.size() && Release[i] == '.')
      ++i;
    else
      break;
  }
  V.MajorVersion = parts[0];
  V.MinorVersion = parts[1];
  V.BuildNumber = parts[2];
  V.CSDVersion = FromUtf8(Release.substr(i, 128));
  V.KernelRelease = FromUtf8(Release);
}

std::u16string ParseOSReleaseName(const std::string& Text) {
  std::istringstream in(Text);
  std::string line, pretty, name, version;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = Unquote(line.substr(eq + 1));
    if (key == "PRETTY_NAME")
      pretty = value;
    else if (key == "NAME")
      name = value;
    else if (key == "VERSION")
      version = value;
  }
  // PRETTY_NAME wins wherever it appears, because every line is scanned before any choice is made.
  if (!pretty.empty()) return FromUtf8(pretty);
  if (name.empty()) return u"";
  return FromUtf8(version.empty() ? name : name + " " + version);
}

bool ReadOSVersion(TOSVersion& V) {
  // Resetting the record first means a failing uname leaves only the size and platform set, with
  // no stale fields.
  V = TOSVersion();
  V.OSVersionInfoSize = sizeof(TOSVersion);
  V.PlatformId = VerPlatformLinux;
  utsname names;
  if (uname(&names) != 0) return false;
  ParseKernelRelease(names.release, V);
  V.Machine = FromUtf8(names.machine);
  std::string osRelease;
  // /usr/lib/os-release is read only when /etc/os-release cannot be.
  if (ReadSystemFile("/etc/os-release", osRelease) ||
      ReadSystemFile("/usr/lib/os-release", osRelease))
    V.DistributionName = ParseOSReleaseName(osRelease);
  // The kernel's system name is used when neither file yields a name.
  if (V.DistributionName.empty()) V.DistributionName = FromUtf8(names.sysname);
  return true;
}

} // namespace lentiva
