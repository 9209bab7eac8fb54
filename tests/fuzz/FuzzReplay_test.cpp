// Every fuzz target's seeds and the inputs that once made one fail, replayed
// through the same bodies in the ordinary test run (and so under the
// sanitizers too): a fault a fuzzer found stays found. A body stops the
// process on a broken property, which fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/uFiles.h"
#include "support/TestEnv.h"

// Each included target defines LLVMFuzzerTestOneInput; renaming it before each include gives every
// body its own name, so all fifteen bodies can be linked into one test program.
#define LLVMFuzzerTestOneInput FuzzExpr
#include "../../fuzz/fuzz_expr.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzPPM
#include "../../fuzz/fuzz_ppm.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzTGA
#include "../../fuzz/fuzz_tga.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzIni
#include "../../fuzz/fuzz_ini.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzCSV
#include "../../fuzz/fuzz_csv.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzParams
#include "../../fuzz/fuzz_params.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzInstance
#include "../../fuzz/fuzz_instance.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzEscape
#include "../../fuzz/fuzz_escape.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzOldLog
#include "../../fuzz/fuzz_oldlog.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzCharset
#include "../../fuzz/fuzz_charset.cpp"
#undef LLVMFuzzerTestOneInput
// This body is called FuzzRegistryPictures, while its folders keep the name fuzz_picture.
#define LLVMFuzzerTestOneInput FuzzRegistryPictures
#include "../../fuzz/fuzz_picture.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzCPUs
#include "../../fuzz/fuzz_cpus.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzUpdate
#include "../../fuzz/fuzz_update.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzDesktop
#include "../../fuzz/fuzz_desktop.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzLanguage
#include "../../fuzz/fuzz_language.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

using TBody = int (*)(const uint8_t*, size_t);

// The name picks the target's folders under fuzz/seeds and fuzz/regressions; Body replays one
// input and returns 0 when it passes.
struct TTarget {
  const char* Name;
  TBody Body;
};

const TTarget Targets[] = {
    {"fuzz_expr", FuzzExpr},
    {"fuzz_ppm", FuzzPPM},
    {"fuzz_tga", FuzzTGA},
    {"fuzz_ini", FuzzIni},
    {"fuzz_csv", FuzzCSV},
    {"fuzz_params", FuzzParams},
    {"fuzz_instance", FuzzInstance},
    {"fuzz_escape", FuzzEscape},
    {"fuzz_oldlog", FuzzOldLog},
    {"fuzz_charset", FuzzCharset},
    {"fuzz_picture", FuzzRegistryPictures},
    {"fuzz_cpus", FuzzCPUs},
    {"fuzz_update", FuzzUpdate},
    {"fuzz_desktop", FuzzDesktop},
    {"fuzz_language", FuzzLanguage},
};

// Runs once for each entry of Targets.
class FuzzReplay : public ::testing::TestWithParam<TTarget> {};

TEST_P(FuzzReplay, SeedsAndFormerFailuresPass) {
  const TTarget& t = GetParam();
  // The program folder and log file name are saved before the inputs run and put back afterwards,
  // so whatever a body leaves in them does not reach later tests.
  const std::u16string programDir = lentiva::Folders.ProgramDir,
                       logFile = lentiva::Folders.LogFileName;
  size_t count = 0;
  for (const char* kind : {"seeds", "regressions"}) {
    const std::filesystem::path dir =
        std::filesystem::path(LENTIVA_SOURCE_DIR) / "fuzz" / kind / t.Name;
    // A missing folder is skipped; only the total over both kinds has to be above zero.
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string bytes = lentiva::test::ReadFileBytes(entry.path().string());
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(t.Body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++count;
    }
  }
  lentiva::Folders.ProgramDir = programDir;
  lentiva::Folders.LogFileName = logFile;
  // A target with no folders, or only empty ones, fails here instead of passing without running
  // anything.
  EXPECT_GT(count, 0u) << "no seeds for " << t.Name;
}

// Each instance is named after its target, such as fuzz_expr, so a failure names the target at
// once.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(Targets),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
