#pragma once
// Memory status and operating-system version, in records whose members mean
// what the program's system-information record expects of them.
#include <cstdint>
#include <string>

namespace lentiva {

// The system's text for an error number. Unlike strerror it may be called
// from any thread (burn workers, the single-instance listener).
std::string SystemErrorText(int Code);

// Reads a whole file of the kernel's (or /etc) into Text; false when it cannot.
bool ReadSystemFile(const char* Path, std::string& Text);

// Memory status in bytes. The page file is the commit space: physical memory
// and swap together; virtual memory is the process's address space.
struct TMemoryStatus {
  uint32_t Length = 0;     // size of the record as filled
  uint32_t MemoryLoad = 0; // per cent of physical memory in use
  uint64_t TotalPhys = 0;
  uint64_t AvailPhys = 0;
  uint64_t TotalPageFile = 0;
  uint64_t AvailPageFile = 0;
  uint64_t TotalVirtual = 0;
  uint64_t AvailVirtual = 0;
};

// Fills Status from /proc/meminfo and the process's address-space use.
bool ReadMemoryStatus(TMemoryStatus& Status);
// Parses the text of /proc/meminfo; VmSize is the process's mapped bytes and
// AddressSpace the usable address space.
bool ParseMemoryStatus(const std::string& MemInfo, uint64_t AddressSpace, uint64_t VmSize,
                       TMemoryStatus& Status);

// Platform identifiers of the version record: the Windows ones it may hold,
// and Linux.
enum : uint32_t {
  VerPlatformWin32s = 0,
  VerPlatformWin32Windows = 1,
  VerPlatformWin32NT = 2,
  VerPlatformWin32CE = 3,
  VerPlatformLinux = 0x4C4E5800 // outside the Windows range
};

// The operating-system version. For Linux the kernel release gives major,
// minor and build (6.1.55-xyz gives 6, 1, 55 and "-xyz" as the service text).
struct TOSVersion {
  uint32_t OSVersionInfoSize = 0;
  uint32_t MajorVersion = 0;
  uint32_t MinorVersion = 0;
  uint32_t BuildNumber = 0;
  uint32_t PlatformId = 0;
  std::u16string CSDVersion; // service-pack text, at most 128 characters
  // Linux only: the distribution's name, the kernel release and the machine.
  std::u16string DistributionName;
  std::u16string KernelRelease;
  std::u16string Machine;
};

// Fills Version from uname() and /etc/os-release.
bool ReadOSVersion(TOSVersion& Version);
// Splits a kernel release into the numeric parts and the rest.
void ParseKernelRelease(const std::string& Release, TOSVersion& Version);
// PRETTY_NAME of an os-release text, else NAME and VERSION; empty when neither.
std::u16string ParseOSReleaseName(const std::string& Text);

} // namespace lentiva
