#pragma once
// The system-information record in readable form, as the System Info window
// shows it: the processor named from its vendor and identification, usage,
// clock and counter figures, physical memory and commit space; and the list
// of block sizes that decides the memory block of the clock measurement.
//
// Processors are named as the system names them wherever the naming table
// has no row: the table knows the processors of its day by their basic
// family and model, so a processor that reports the extended family or model
// fields, or one the table calls "Unknown", takes the model name the system
// reports (/proc/cpuinfo). Family and model are shown as the system counts
// them, the extended fields included (family 15 + 11 is family 26).
// Frequencies are shown in the unit that suits them ("3.493 GHz") and the
// memory-write figure, a rate of bytes, per second ("13.3 GiB/s").
#include <cstdint>
#include <string>
#include <vector>

#include "sysinfo/uSysInfo.h"

namespace lentiva {

// Family (bits 8-11 of CPU), model (bits 4-7) and stepping (bits 0-3).
inline uint32_t CPUFamily(uint32_t CPU) {
  return (CPU >> 8) & 15;
}
inline uint32_t CPUModel(uint32_t CPU) {
  return (CPU >> 4) & 15;
}
inline uint32_t CPUStepping(uint32_t CPU) {
  return CPU & 15;
}
// Family and model as the system counts them: a family of 15 adds the
// extended family (bits 20-27); families 6 and 15 add the extended model
// (bits 16-19) as the model's high digit.
uint32_t CPUDisplayFamily(uint32_t CPU);
uint32_t CPUDisplayModel(uint32_t CPU);

// The processor's name by vendor text (12 characters of identification leaf
// 0), family and model: "Intel Dual Core", "AMD Duron", "Cyrix ", "Unknown";
// ModelName, when given, where the table has no row for the processor.
std::u16string CPUName(const std::string& Vendor, uint32_t CPU,
                       const std::u16string& ModelName = std::u16string());
// A frequency in hertz in the unit that suits it: "3.493 GHz", "25 Hz".
std::u16string FrequencyText(int64_t Hertz);
// The name, then family, model, stepping and core count, separated by the
// display list separator.
std::u16string CPUText(const TSysInfo& Info);

// Every text field of the window.
struct TSysInfoTexts {
  std::u16string OS;
  std::u16string CPU;
  std::u16string CPUUsage;     // two decimals and "%"
  std::u16string CPUFrequency; // FrequencyText
  std::u16string Duron;        // memory-write figure in bytes per second
  std::u16string Counter;      // counter frequency
  // Used, free and total physical memory; the same of the commit space.
  std::u16string MU, MF, MT;
  std::u16string FU, FF, FT;
  // The commit space holds more than the physical memory (there is swap):
  // without, its row would repeat the memory's figures.
  bool HasCommitSpace = false;
};
TSysInfoTexts SysInfoTexts(const TSysInfo& Info);

// The block sizes offered for the clock measurement: 2^i bytes for i = 2 up
// to 29, stopping before the first that is at least half of AvailPhys. Item k
// is a block of 2^k 32-bit words.
std::vector<std::u16string> BlockSizeTexts(uint64_t AvailPhys);
// The item selected at first: 64 KiB, the block of the default measurement;
// -1 when the list is shorter.
constexpr int32_t DefaultBlockSizeItem = 14;
int32_t InitialBlockSizeItem(size_t ItemCount);

} // namespace lentiva
