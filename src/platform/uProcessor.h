#pragma once
// The processor: identification, time-stamp counter, count and usage counters.
#include <cstdint>
#include <string>

namespace lentiva {

// Registers returned by the processor identification instruction.
struct TCpuIdRegisters {
  uint32_t EAX = 0, EBX = 0, ECX = 0, EDX = 0;
};

// True when the processor identification instruction exists (x86 only).
bool CpuIdSupported();
// Runs the identification instruction for Leaf; false (registers 0) when the
// instruction or the leaf is not available.
bool CpuId(uint32_t Leaf, TCpuIdRegisters& Registers);

// The processor's time-stamp counter; 0 where the processor has none.
uint64_t ReadTsc();

// Processors the system runs (online); at least 1.
int32_t OnlineProcessorCount();

// Idle and total processor time summed over all processors, in units of
// 100 nanoseconds, with the number of processors they are summed over.
// Idle counts waiting for input and output as idle.
struct TProcessorTimes {
  int64_t Idle = 0;
  int64_t Total = 0;
  int32_t Processors = 0;
};

// The processor's name as the system reports it: the first "model name" of
// /proc/cpuinfo (other architectures: "cpu model", "Processor" or
// "Hardware"), blanks trimmed; empty when there is none.
std::string ProcessorModelName();
// The same from the text of /proc/cpuinfo.
std::string ParseProcessorModelName(const std::string& CpuInfo);

// Reads the counters from /proc/stat; false when they cannot be read.
bool ReadProcessorTimes(TProcessorTimes& Times);
// Parses the text of /proc/stat with TicksPerSecond clock ticks per second.
bool ParseProcessorTimes(const std::string& Text, int64_t TicksPerSecond, TProcessorTimes& Times);

} // namespace lentiva
