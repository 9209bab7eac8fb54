/*
 * Checks the text the system-information view shows: processor names picked by vendor string and a
 * packed processor signature, the system's own model name for processors the table lacks,
 * frequencies scaled to a unit, the formatted fields of a whole TSysInfo record, and the
 * block-size list bounded by free memory. The Cpu helper builds signatures, so each case reads as
 * family, model and stepping. The record test swaps in a fixed list separator, because the
 * processor fields are joined with it.
 */
#include "sysinfo/uSysInfoText.h"

#include <gtest/gtest.h>

#include "expr/uOutputFormat.h"
#include "platform/uProcessor.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"

using namespace lentiva;

namespace {

// Packs the fields the way the processor signature holds them: stepping in bits 0–3, model in 4–7,
// family in 8–11, extended model from bit 16, extended family from bit 20; Cpu(15, 2, 1, 11, 1)
// gives 0xB10F21.
uint32_t Cpu(uint32_t Family, uint32_t Model, uint32_t Stepping = 0, uint32_t Extended = 0,
             uint32_t ExtendedModel = 0) {
  return (Extended << 20) | (ExtendedModel << 16) | (Family << 8) | (Model << 4) | Stepping;
}

} // namespace

TEST(SysInfoText, ProcessorNamesByVendorFamilyAndModel) {
  const struct {
    const char* Vendor;
    uint32_t CPU;
    const char16_t* Name;
  } cases[] = {
      {"GenuineIntel", Cpu(6, 15), u"Intel Dual Core"},
      {"GenuineIntel", Cpu(6, 2), u"Intel Dual Core"},
      {"GenuineIntel", Cpu(6, 5), u"Intel Core\u2122 i3"},
      {"GenuineIntel", Cpu(6, 9), u"Intel Pentium 4"},
      {"GenuineIntel", Cpu(6, 14), u"Intel Pentium 4"},
      {"GenuineIntel", Cpu(4, 8), u"Intel i486DX4"},
      {"GenuineIntel", Cpu(4, 1), u"Intel Unknown"},
      {"GenuineIntel", Cpu(5, 8), u"Intel Pentium MMX"},
      {"GenuineIntel", Cpu(3, 0), u"Intel "},
      {"GenuineIntel", Cpu(15, 4, 1), u"Intel Pentium 4"},
      // The table predates the extended fields: such a processor has no row.
      {"GenuineIntel", Cpu(15, 4, 1, 0x0A), u"Intel Unknown"},
      {"GenuineIntel", Cpu(6, 5, 0, 0, 5), u"Intel Unknown"},
      {"GenuineIntel", Cpu(15, 6), u"Intel Pentium(R) D CPU"},
      {"GenuineIntel", Cpu(7, 0), u"Intel Unknown"},
      {"AuthenticAMD", Cpu(6, 3), u"AMD Duron"},
      {"AuthenticAMD", Cpu(6, 2), u"AMD Athlon"},
      {"AuthenticAMD", Cpu(6, 5), u"AMD Thunderbird"},
      {"AuthenticAMD", Cpu(5, 9), u"AMD K6-III"},
      {"AuthenticAMD", Cpu(5, 5), u"AMD Unknown"},
      {"AuthenticAMD", Cpu(15, 1, 0, 8), u"AMD Unknown"},
      {"CyrixInstead", Cpu(5, 2), u"Cyrix "},
      {"UMC UMC UMC ", Cpu(4, 1), u"UMC "},
      {"            ", 0, u"Unknown"},
  };
  // The names are compared as UTF-8 so that a failure prints readable text instead of UTF-16 code
  // units.
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(CPUName(c.Vendor, c.CPU)), ToUtf8(c.Name)) << c.Vendor << " " << c.CPU;
}

// Only processors without a table row take the name passed in; a name from the table wins over it.
TEST(SysInfoText, ProcessorsWithoutARowTakeTheSystemsName) {
  const std::u16string epyc = u"AMD EPYC 9654 96-Core Processor";
  const struct {
    const char* Vendor;
    uint32_t CPU;
    const char16_t* Name;
    uint32_t Family, Model;
  } cases[] = {
      // Family 15 + 11, model 2 of the extended model 1: Linux's family 26, model 18.
      {"AuthenticAMD", Cpu(15, 2, 1, 11, 1), epyc.c_str(), 26, 18},
      {"AuthenticAMD", Cpu(5, 5), epyc.c_str(), 5, 5},
      {"GenuineIntel", Cpu(6, 5, 0, 0, 5), epyc.c_str(), 6, 85},
      {"            ", 0, epyc.c_str(), 0, 0},
      // A row of the table keeps its name.
      {"AuthenticAMD", Cpu(6, 3), u"AMD Duron", 6, 3},
      {"GenuineIntel", Cpu(6, 15), u"Intel Dual Core", 6, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(CPUName(c.Vendor, c.CPU, epyc)), ToUtf8(c.Name)) << c.Vendor << " " << c.CPU;
    // The expected figures add the extended family to family 15 (15 + 11 = 26) and put the
    // extended model above the model (1 × 16 + 2 = 18, 5 × 16 + 5 = 85).
    EXPECT_EQ(CPUDisplayFamily(c.CPU), c.Family) << c.CPU;
    EXPECT_EQ(CPUDisplayModel(c.CPU), c.Model) << c.CPU;
  }
  // The first "model name" line wins, with its trailing spaces cut off; a "Hardware" line serves
  // when there is none, and an empty result comes back when neither exists.
  EXPECT_EQ(ParseProcessorModelName("processor\t: 0\nvendor_id\t: AuthenticAMD\n"
                                    "model name\t: AMD EPYC 9654 96-Core Processor  \n"
                                    "model name\t: second\n"),
            "AMD EPYC 9654 96-Core Processor");
  EXPECT_EQ(ParseProcessorModelName("processor : 0\nHardware : BCM2835\n"), "BCM2835");
  EXPECT_EQ(ParseProcessorModelName("processor : 0\n"), "");
}

// The expected texts show three decimals of the next smaller unit: 3493212345 Hz is 3493 MHz shown
// with three decimals as GHz, while values below 1 kHz stay whole hertz.
TEST(SysInfoText, FrequenciesInTheUnitThatSuitsThem) {
  EXPECT_EQ(FrequencyText(3493212345), NumToText(3493, 3, ofDisplay) + u" GHz");
  EXPECT_EQ(FrequencyText(1000000000), NumToText(1000, 3, ofDisplay) + u" GHz");
  EXPECT_EQ(FrequencyText(14318180), NumToText(14318, 3, ofDisplay) + u" MHz");
  EXPECT_EQ(FrequencyText(32768), NumToText(32768, 3, ofDisplay) + u" kHz");
  EXPECT_EQ(FrequencyText(25), u"25 Hz");
  EXPECT_EQ(FrequencyText(0), u"0 Hz");
}

TEST(SysInfoText, FieldsOfARecord) {
  // The restorer puts the locale's separator back when the test ends; ';' makes the joined
  // processor text fixed.
  const test::TRestore<std::u16string> separator(NumberFormat.LocaleListSeparator);
  NumberFormat.LocaleListSeparator.assign(1,
                                          u';'); // (plain assignment trips a GCC 12 false warning)
  TSysInfo info;
  info.CPUStr = "GenuineIntel";
  info.CPU = Cpu(15, 4, 3);
  info.LogicalProcessorCount = 4;
  info.CPUUsage = 1234;
  info.CPUFrequency = 2000000000;
  info.CPUPower = 700;
  info.PerformanceFrequency = 1000000000;
  info.MS.TotalPhys = 1024;
  info.MS.AvailPhys = 256;
  info.MS.TotalPageFile = 4096;
  // Available page file above the total expects FU to be 0, so the used figure does not go below
  // zero.
  info.MS.AvailPageFile = 5000; // read half-way: more available than total
  const TSysInfoTexts t = SysInfoTexts(info);
  EXPECT_EQ(ToUtf8(t.CPU), "Intel Pentium 4;Family: 15;Model: 4;Stepping: 3;Cores: 4");
  EXPECT_EQ(t.CPUUsage, IntToText(1234, 2, ofDisplay) + u"%");
  EXPECT_EQ(t.CPUFrequency, NumToText(2000, 3, ofDisplay) + u" GHz");
  EXPECT_EQ(t.Duron, BytesToText(700, ofDisplay) + u"/s");
  EXPECT_EQ(t.Counter, NumToText(1000, 3, ofDisplay) + u" GHz");
  // Used memory is TotalPhys minus AvailPhys: 1024 − 256 = 768.
  EXPECT_EQ(t.MU, BytesToText(768, ofDisplay));
  EXPECT_EQ(t.MF, BytesToText(256, ofDisplay));
  EXPECT_EQ(t.MT, BytesToText(1024, ofDisplay));
  EXPECT_EQ(t.FU, BytesToText(0, ofDisplay));
  EXPECT_EQ(t.FT, BytesToText(4096, ofDisplay));
  EXPECT_EQ(t.OS, OSToStr(info.OS));
  // Commit space beyond the physical memory means swap: its row is shown.
  EXPECT_TRUE(t.HasCommitSpace);
  // With the page-file total equal to physical memory, there is no commit space beyond it, so the
  // row is hidden.
  info.MS.TotalPageFile = info.MS.TotalPhys;
  EXPECT_FALSE(SysInfoTexts(info).HasCommitSpace);
}

TEST(SysInfoText, BlockSizesStopBelowHalfTheFreeMemory) {
  // Plenty of memory: 4 bytes to 512 MiB, the 64 KiB block selected.
  const auto all = BlockSizeTexts(uint64_t(8) << 30);
  // Powers of two from 2^2 to 2^29 make 28 entries.
  ASSERT_EQ(all.size(), 28u);
  EXPECT_EQ(all[0], BytesToText(4, ofDisplay));
  EXPECT_EQ(all[DefaultBlockSizeItem], BytesToText(65536, ofDisplay));
  EXPECT_EQ(all.back(), BytesToText(int64_t(1) << 29, ofDisplay));
  EXPECT_EQ(InitialBlockSizeItem(all.size()), DefaultBlockSizeItem);
  // Little free memory: sizes stop before half of it, and with fewer than
  // 15 entries nothing is selected (the measurement then uses one word).
  const auto few = BlockSizeTexts(100000);
  // Half of 100000 is 50000, so sizes run from 2^2 to 2^15, 14 entries.
  ASSERT_EQ(few.size(), 14u); // 4 .. 32 KiB; 64 KiB is above half
  EXPECT_EQ(few.back(), BytesToText(32768, ofDisplay));
  EXPECT_EQ(InitialBlockSizeItem(few.size()), -1);
  // A size of exactly half is left out.
  EXPECT_EQ(BlockSizeTexts(65536).size(), 13u);
  EXPECT_TRUE(BlockSizeTexts(0).empty());
}
