// The seeds of the Qt picture fuzz target and the inputs that once made it
// fail, replayed through its body in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Restore.h"
#include "support/TestEnv.h"

#define LLVMFuzzerInitialize FuzzQtPicturesInitialize
#define LLVMFuzzerTestOneInput FuzzQtPictures
#include "../../fuzz/qt/fuzz_picture_qt.cpp"
#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize

TEST(QtPictures, FuzzSeedsAndFormerFailuresPass) {
  // The target plugs in a bitmap platform of its own; the other tests need Qt's.
  const lentiva::test::TRestore<lentiva::TBitmapPlatform*> platform(
      lentiva::GraphicsState.BitmapPlatform);
  FuzzQtPicturesInitialize(nullptr, nullptr);
  size_t count = 0;
  for (const char* kind : {"seeds", "regressions"}) {
    const auto dir = std::filesystem::path(LENTIVA_SOURCE_DIR) / "fuzz" / kind / "fuzz_picture_qt";
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string bytes = lentiva::test::ReadFileBytes(entry.path().string());
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(FuzzQtPictures(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++count;
    }
  }
  EXPECT_GT(count, 0u);
}
