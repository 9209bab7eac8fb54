/*
 * Turns the system-information record into the texts the System Info window shows. CPUName picks a
 * name from the per-vendor tables only when the identification uses the basic family and model
 * fields alone, and otherwise falls back on the system's model name. CPUText then appends the
 * display family, model, stepping and core count. SysInfoTexts formats every field of a TSysInfo.
 * BlockSizeTexts builds the measurement block-size list, which available physical memory bounds.
 */
#include "sysinfo/uSysInfoText.h"

#include <algorithm>

#include "expr/uOutputFormat.h"

namespace lentiva {

namespace {

// Family 5 knows models 0..3 and 6..9, and family 6 names models up to 2 and 4..5, with every
// other family 6 model becoming "Duron". Anything else gives "Unknown", which lets CPUName use the
// system's model name instead.
std::u16string AMDName(uint32_t Family, uint32_t Model) {
  if (Family == 5) {
    if (Model <= 3) return u"K5";
    if (Model == 6 || Model == 7) return u"K6";
    if (Model == 8) return u"K6-II";
    if (Model == 9) return u"K6-III";
  } else if (Family == 6) {
    if (Model <= 2) return u"Athlon";
    if (Model == 4 || Model == 5) return u"Thunderbird";
    return u"Duron";
  }
  return u"Unknown";
}

// Families 0..3 give an empty name, so CPUName returns just "Intel ". Unmatched models of families
// 4 and 5, and unlisted families, fall through to "Unknown".
std::u16string IntelName(uint32_t Family, uint32_t Model) {
  switch (Family) {
  case 0:
  case 1:
  case 2:
  case 3:
    return u"";
  case 4:
    if (Model == 0) return u"i486DX";
    if (Model == 3) return u"i486DX2";
    if (Model == 8) return u"i486DX4";
    break;
  case 5:
    if (Model <= 2 || Model == 7) return u"Pentium";
    if (Model == 4 || Model == 8) return u"Pentium MMX";
    break;
  case 6:
    switch (Model) {
    case 0:
    case 1:
      return u"Pentium Pro";
    case 3:
      return u"Pentium II";
    case 5:
      return u"Core\u2122 i3";
    case 6:
      return u"Celeron";
    case 7:
      return u"Pentium III";
    case 8:
      return u"Pentium III E";
    default:
      // The model is 4 bits, so the default row covers models 2, 4 and 9..15: 9..14 give "Pentium
      // 4", and 2, 4 and 15 give "Dual Core".
      return Model >= 9 && Model <= 14 ? u"Pentium 4" : u"Dual Core";
    }
  case 15:
    return Model > 5 ? u"Pentium(R) D CPU" : u"Pentium 4";
  }
  return u"Unknown";
}

std::u16string Bytes(uint64_t V) {
  return BytesToText(int64_t(V), ofDisplay);
}

} // namespace

uint32_t CPUDisplayFamily(uint32_t CPU) {
  const uint32_t family = CPUFamily(CPU);
  // Example: for CPU 0x00B00F00, the family is 15 and the extended family is 0xB = 11, so the
  // display family is 26.
  return family == 15 ? family + ((CPU >> 20) & 0xFF) : family;
}

uint32_t CPUDisplayModel(uint32_t CPU) {
  const uint32_t family = CPUFamily(CPU);
  // Example: for family 6 with model 0xA and extended model 9, the display model is (9 << 4) + 10
  // = 154.
  return family == 6 || family == 15 ? CPUModel(CPU) + (((CPU >> 16) & 15) << 4) : CPUModel(CPU);
}

std::u16string CPUName(const std::string& Vendor, uint32_t CPU, const std::u16string& ModelName) {
  const uint32_t family = CPUFamily(CPU), model = CPUModel(CPU);
  // The table's rows are for the basic fields alone.
  const bool extended = CPUDisplayFamily(CPU) != family || CPUDisplayModel(CPU) != model;
  std::u16string name = u"Unknown";
  // Extended processors skip the tables, so the name stays "Unknown" and the system's ModelName is
  // used when present.
  if (!extended) {
    if (Vendor == "AuthenticAMD") name = AMDName(family, model);
    if (Vendor == "GenuineIntel") name = IntelName(family, model);
  }
  // Without a model name, a table miss reads "AMD Unknown" or "Intel Unknown".
  if (name == u"Unknown" && !ModelName.empty()) return ModelName;
  if (Vendor == "AuthenticAMD") return u"AMD " + name;
  if (Vendor == "GenuineIntel") return u"Intel " + name;
  static const struct {
    const char* Vendor;
    const char16_t* Name;
  } Others[] = {{"CyrixInstead", u"Cyrix "},
                {"NexGenDriven", u"NexGen "},
                {"CentaurHauls", u"Centaur "},
                {"RiseRiseRise", u"Rise "},
                {"UMC UMC UMC ", u"UMC "}};
  // Other known vendors give only their prefix, trailing space included, whatever the family. An
  // unrecognised vendor gives "Unknown".
  for (const auto& o : Others)
    if (Vendor == o.Vendor) return o.Name;
  return u"Unknown";
}

std::u16string FrequencyText(int64_t Hertz) {
  static const struct {
    int64_t Scale;
    const char16_t* Unit;
  } Units[] = {{1000000000, u" GHz"}, {1000000, u" MHz"}, {1000, u" kHz"}};
  // The largest unit the value reaches is used, rounded to thousandths of that unit. For example,
  // 3493400000 Hz gives (3493400000 + 500000) / 1000000 = 3493 thousandths of a GHz.
  for (const auto& u : Units)
    if (Hertz >= u.Scale)
      return NumToText((Hertz + u.Scale / 2000) / (u.Scale / 1000), 3, ofDisplay) + u.Unit;
  // Values below 1000 Hz, including 0 when the clock is unknown, are shown as plain hertz.
  return Int64ToText(Hertz, ofDisplay) + u" Hz";
}

std::u16string CPUText(const TSysInfo& Info) {
  const std::u16string& sep = NumberFormat.LocaleListSeparator;
  std::u16string s = CPUName(Info.CPUStr, Info.CPU, Info.ModelName);
  if (!s.empty()) s += sep;
  s += u"Family: " + IntToText(int32_t(CPUDisplayFamily(Info.CPU)), ofDisplay) + sep;
  s += u"Model: " + IntToText(int32_t(CPUDisplayModel(Info.CPU)), ofDisplay) + sep;
  s += u"Stepping: " + IntToText(int32_t(CPUStepping(Info.CPU)), ofDisplay) + sep;
  s += u"Cores: " + IntToText(Info.LogicalProcessorCount, ofDisplay);
  return s;
}

TSysInfoTexts SysInfoTexts(const TSysInfo& Info) {
  TSysInfoTexts t;
  t.OS = OSToStr(Info.OS);
  t.CPU = CPUText(Info);
  // The usage is held in hundredths of a per cent, so 1234 shows as two decimals: 12.34%.
  t.CPUUsage = IntToText(Info.CPUUsage, 2, ofDisplay) + u"%";
  t.CPUFrequency = FrequencyText(Info.CPUFrequency.load());
  // A negative memory-write rate is clamped to 0 before the unsigned conversion.
  t.Duron = Bytes(uint64_t(std::max<int64_t>(0, Info.CPUPower))) + u"/s";
  t.Counter = FrequencyText(Info.PerformanceFrequency);
  const TMemoryStatus& m = Info.MS;
  // A status read half-way could hold more available than total; never
  // show a negative use.
  const auto used = [](uint64_t Total, uint64_t Avail) {
    return Total > Avail ? Total - Avail : 0;
  };
  t.MU = Bytes(used(m.TotalPhys, m.AvailPhys));
  t.MF = Bytes(m.AvailPhys);
  t.MT = Bytes(m.TotalPhys);
  t.FU = Bytes(used(m.TotalPageFile, m.AvailPageFile));
  t.FF = Bytes(m.AvailPageFile);
  t.FT = Bytes(m.TotalPageFile);
  t.HasCommitSpace = m.TotalPageFile > m.TotalPhys;
  return t;
}

std::vector<std::u16string> BlockSizeTexts(uint64_t AvailPhys) {
  std::vector<std::u16string> items;
  // Item k is 2^(k+2) bytes, which is 2^k 32-bit words. With 1 GiB available, i = 29 stops the
  // loop (2 × 2^29 ≥ 2^30), so the list holds 27 items.
  for (int i = 2; i <= 29; ++i) {
    const uint64_t size = uint64_t(1) << i;
    if (2 * size >= AvailPhys) break;
    items.push_back(Bytes(size));
  }
  return items;
}

int32_t InitialBlockSizeItem(size_t ItemCount) {
  // Item 14 (i = 16, 64 KiB) exists only when at least 15 items were built, that is, when
  // available memory exceeds 128 KiB.
  return ItemCount > size_t(DefaultBlockSizeItem) ? DefaultBlockSizeItem : -1;
}

} // namespace lentiva
