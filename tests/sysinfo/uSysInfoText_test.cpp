#include "sysinfo/uSysInfoText.h"

#include <gtest/gtest.h>

#include "expr/uOutputFormat.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"

using namespace lentiva;

namespace {

uint32_t Cpu(uint32_t Family, uint32_t Model, uint32_t Stepping = 0, uint32_t Extended = 0) {
  return (Extended << 20) | (Family << 8) | (Model << 4) | Stepping;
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
      // Extended family bits are ignored: family 15 stays 15.
      {"GenuineIntel", Cpu(15, 4, 1, 0x0A), u"Intel Pentium 4"},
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
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(CPUName(c.Vendor, c.CPU)), ToUtf8(c.Name)) << c.Vendor << " " << c.CPU;
}

TEST(SysInfoText, FieldsOfARecord) {
  const test::TRestore<std::u16string> separator(LocaleListSeparator);
  LocaleListSeparator.assign(1, u';'); // (plain assignment trips a GCC 12 false warning)
  TSysInfo info;
  info.CPUStr = "GenuineIntel";
  info.CPU = Cpu(15, 4, 3, 0x0A);
  info.LogicalProcessorCount = 4;
  info.CPUUsage = 1234;
  info.CPUFrequency = 2000000000;
  info.CPUPower = 700;
  info.PerformanceFrequency = 1000000000;
  info.MS.TotalPhys = 1024;
  info.MS.AvailPhys = 256;
  info.MS.TotalPageFile = 4096;
  info.MS.AvailPageFile = 5000; // read half-way: more available than total
  const TSysInfoTexts t = SysInfoTexts(info);
  EXPECT_EQ(ToUtf8(t.CPU), "Intel Pentium 4;Family: 15;Model: 4;Stepping: 3;Cores: 4");
  EXPECT_EQ(t.CPUUsage, IntToText(1234, 2, ofDisplay) + u"%");
  EXPECT_EQ(t.CPUFrequency, Int64ToText(2000000000, ofDisplay) + u" Hz");
  EXPECT_EQ(t.Duron, u"700 Hz");
  EXPECT_EQ(t.MU, BytesToText(768, ofDisplay));
  EXPECT_EQ(t.MF, BytesToText(256, ofDisplay));
  EXPECT_EQ(t.MT, BytesToText(1024, ofDisplay));
  EXPECT_EQ(t.FU, BytesToText(0, ofDisplay));
  EXPECT_EQ(t.FT, BytesToText(4096, ofDisplay));
  EXPECT_EQ(t.OS, OSToStr(info.OS));
}

TEST(SysInfoText, BlockSizesStopBelowHalfTheFreeMemory) {
  // Plenty of memory: 4 bytes to 512 MiB, the 64 KiB block selected.
  const auto all = BlockSizeTexts(uint64_t(8) << 30);
  ASSERT_EQ(all.size(), 28u);
  EXPECT_EQ(all[0], BytesToText(4, ofDisplay));
  EXPECT_EQ(all[DefaultBlockSizeItem], BytesToText(65536, ofDisplay));
  EXPECT_EQ(all.back(), BytesToText(int64_t(1) << 29, ofDisplay));
  EXPECT_EQ(InitialBlockSizeItem(all.size()), DefaultBlockSizeItem);
  // Little free memory: sizes stop before half of it, and with fewer than
  // 15 entries nothing is selected (the measurement then uses one word).
  const auto few = BlockSizeTexts(100000);
  ASSERT_EQ(few.size(), 14u); // 4 .. 32 KiB; 64 KiB is above half
  EXPECT_EQ(few.back(), BytesToText(32768, ofDisplay));
  EXPECT_EQ(InitialBlockSizeItem(few.size()), -1);
  // A size of exactly half is left out.
  EXPECT_EQ(BlockSizeTexts(65536).size(), 13u);
  EXPECT_TRUE(BlockSizeTexts(0).empty());
}
