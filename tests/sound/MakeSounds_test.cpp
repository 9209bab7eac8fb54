/*
 * Tests the click generator in tools. WriteDefaultSounds must write each default click as a .wav
 * file into Prog, byte for byte equal to the committed file under data/Sounds. Each click
 * MakeClick builds must have a Length of at most 40, peak above 3000 and end on a last sample
 * below 50.
 */
#include "../../tools/MakeSounds.h"

#include <gtest/gtest.h>

#include "framework/FilesTestEnv.h"

namespace lentiva {
namespace {

using namespace test;

class MakeSoundsTest : public TPathsTest {};

// Any change to the generator that alters one byte of a click fails here until the committed sound
// is written anew.
TEST_F(MakeSoundsTest, GeneratorStillWritesTheCommittedSounds) {
  ASSERT_TRUE(tools::WriteDefaultSounds(U16(Prog)));
  for (const auto& click : tools::DefaultClicks) {
    const std::string name = U8(click.Name) + ".wav";
    SCOPED_TRACE(name);
    const std::string committed = ReadFileBytes(LENTIVA_SOURCE_DIR "/data/Sounds/" + name);
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(ReadFileBytes(Prog + name) == committed);
  }
}

TEST_F(MakeSoundsTest, ClicksAreShortAudibleAndEndInSilence) {
  for (const auto& click : tools::DefaultClicks) {
    const auto wave = tools::MakeClick(click);
    EXPECT_LE(wave->Length(), 40u);
    int32_t peak = 0;
    // Only channel 0 is scanned for the peak.
    for (uint32_t i = 0; i < wave->SampleCount(); ++i)
      peak = std::max(peak, std::abs(wave->Sample(i, 0)));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(std::abs(wave->Sample(wave->SampleCount() - 1, 0)), 50);
  }
}

} // namespace
} // namespace lentiva
