/*
 * Checks the wave reader, writer and sample conversions on files built byte by byte with the wave
 * test helpers. ReadFromFile must load every file it is given, repairing wrong sizes and
 * truncation and reporting damage to the message history, which WaveTest turns into "Level: text"
 * lines to compare with each case's expected reports. The image keeps the header and the chunks
 * before the data, so WriteToFile can write a canonical file back. ConvertChannels and
 * ConvertBitsPerSample return new waves; ConvertSampleRate changes the wave itself.
 */
#include "sound/uWave.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/FilesTestEnv.h"
#include "sound/WaveTestUtil.h"

namespace lentiva {
namespace {

using namespace test;

class WaveTest : public TPathsTest {
protected:
  TLogCapture Log;

  // Writes Bytes into the program folder and returns the path as ReadFromFile takes it.
  std::u16string Write(const std::string& Bytes, const std::string& Name = "w.wav") {
    WriteFileBytes(Prog + Name, Bytes);
    return U16(Prog + Name);
  }
  // Every message of the history as "Level: text".
  static std::vector<std::u16string> Messages() {
    std::vector<std::u16string> all;
    for (size_t i = 0; i < MessageCount(); ++i) {
      TIgnore m;
      GetMessage(i, m);
      all.push_back(std::u16string(m.MsgType == mlWarning ? u"Warning: " : u"Error: ") +
                    ReplaceParams(m.Text, m.Param));
    }
    return all;
  }
};

// One file to read and what must come of it: the format tag, sample count, data bytes kept, and
// PreData, the bytes of the image before the data.
struct TReadCase {
  const char* Name;
  std::string Bytes;
  uint16_t Tag;
  uint32_t Count;
  int64_t DataBytes;
  uint32_t PreData;
  std::vector<std::u16string> Reports; // start of each message, in order
};

TEST_F(WaveTest, ReadsRepairsAndReportsDamage) {
  const std::string pcm = Samples16({100, -200, 300, -400});
  const std::string fmt = FmtChunk(1, 1, 8000, 16);
  const std::string list = Chunk("LIST", "INFO" + Chunk("ISFT", "Lentiva test"));
  // 1000 bytes whose values run through 0 to 255 and repeat, so every code occurs.
  std::string alaw(1000, '\0');
  for (size_t i = 0; i < alaw.size(); ++i) alaw[i] = char(i);
  // The fmt chunk is 24 bytes, so a plain header is 12 + 24 + 8 = 44. PreData adds the chunks kept
  // before the data: LIST 32, ICMT 3 bytes padded to 4 plus 8, an empty zork 8, fact 12. A-law's
  // 1000 bytes become 1000 samples of 2 bytes. The truncated file ends at 49, 44 plus 5 data
  // bytes, of which the 4 making whole samples are kept.
  const TReadCase cases[] = {
      {"canonical", Riff(fmt + Chunk("data", pcm)), 1, 4, 8, 44, {}},
      {"list before data",
       Riff(fmt + list + Chunk("data", pcm)),
       1,
       4,
       8,
       uint32_t(12 + fmt.size() + list.size() + 8),
       {}},
      {"odd chunk and its pad",
       Riff(fmt + Chunk("ICMT", "abc") + Chunk("data", pcm)),
       1,
       4,
       8,
       uint32_t(12 + fmt.size() + 12 + 8),
       {}},
      {"unknown chunk at the end",
       Riff(fmt + Chunk("data", pcm) + Chunk("zork", "xy")),
       1,
       4,
       8,
       44,
       {u"Warning: Unknown chunk id 'zork' in file '"}},
      {"same unknown chunk twice",
       Riff(fmt + Chunk("zork", "") + Chunk("data", pcm) + Chunk("zork", "")),
       1,
       4,
       8,
       52,
       {u"Warning: Unknown chunk id 'zork'"}},
      {"wrong RIFF size",
       Riff(fmt + Chunk("data", pcm), 1000),
       1,
       4,
       8,
       44,
       {u"Error: Wave bytes following repaired."}},
      {"fact count beyond the data",
       Riff(fmt + Chunk("fact", Le32(4000000000u)) + Chunk("data", pcm)),
       1,
       4,
       8,
       56,
       {}},
      {"fact count without data", Riff(fmt + Chunk("fact", Le32(4000000000u))), 1, 0, 0, 0, {}},
      {"A-law", Riff(FmtChunk(6, 1, 8000, 8) + Chunk("data", alaw)), 1, 1000, 2000, 44, {}},
      {"truncated data",
       Riff(fmt + Chunk("data", pcm.substr(0, 5), 100)).substr(0, 49),
       1,
       2,
       4,
       44,
       {u"Error: Wave bytes following repaired.", u"Error: File truncated."}},
      {"4 GB of data in 100 bytes",
       Riff(fmt + Chunk("data", std::string(56, 'x'), 0xFFFFFFF0u)),
       1,
       28,
       56,
       44,
       {u"Error: File truncated."}},
      {"shorter than a header",
       "RIFF",
       0,
       0,
       0,
       0,
       {u"Error: File truncated.", u"Error: File is not wave."}},
      {"not wave", "RIFX" + Le32(4) + "AVI ", 0, 0, 0, 0, {u"Error: File is not wave."}},
      {"unknown format tag",
       Riff(FmtChunk(85, 1, 8000, 16) + Chunk("data", pcm)),
       85,
       4,
       8,
       44,
       {u"Error: Invalid wave format. Chunk format tag is '85'."}},
  };
  // The history is cleared so only this read's reports count; every file reads as true, even a
  // broken one, and a repeated unknown chunk id is reported once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearMessageHistory();
    TWave wave;
    ASSERT_TRUE(wave.ReadFromFile(Write(c.Bytes)));
    EXPECT_EQ(wave.Format().FormatTag, c.Tag);
    EXPECT_EQ(wave.SampleCount(), c.Count);
    EXPECT_EQ(wave.DataBytes(), c.DataBytes);
    EXPECT_EQ(wave.PreDataSize(), c.PreData);
    // The image is the pre-data bytes followed by the data, or nothing when no data was read.
    EXPECT_EQ(wave.Image().size(), c.DataBytes ? size_t(c.PreData + c.DataBytes) : 0u);
    const auto reports = Messages();
    ASSERT_EQ(reports.size(), c.Reports.size());
    // Reports are compared by their start, since the file path follows in the text.
    for (size_t i = 0; i < reports.size(); ++i)
      EXPECT_EQ(reports[i].substr(0, c.Reports[i].size()), c.Reports[i]);
  }
}

TEST_F(WaveTest, CanonicalFileWritesBackByteForByte) {
  // Two stereo frames; frame 1 is (32767, -32768).
  const std::string bytes = Pcm16File(2, 44100, Samples16({1, -1, 32767, -32768}));
  TWave wave;
  ASSERT_TRUE(wave.ReadFromFile(Write(bytes)));
  // The data starts right after the 44-byte header in the image.
  EXPECT_EQ(wave.Data(), wave.Image().data() + 44);
  EXPECT_EQ(wave.Sample(1u, 0), 32767);
  EXPECT_EQ(wave.Sample(1u, 1), -32768);
  EXPECT_EQ(wave.Sample(2u, 0), 0) << "beyond the data";
  // A canonical file has nothing to repair, so its image writes back unchanged.
  ASSERT_TRUE(wave.WriteToFile(U16(Prog + "copy.wav")));
  EXPECT_EQ(ReadFileBytes(Prog + "copy.wav"), bytes);
}

TEST_F(WaveTest, WrittenFileCountsOnlyWhatItHolds) {
  // Chunks after the data are not part of the image, and a truncated file
  // holds less data than it claims: the written sizes must say what is there.
  const std::string fmt = FmtChunk(1, 1, 8000, 16);
  // One has a chunk after the data, the other claims 1000 data bytes but holds 4.
  const std::string files[] = {
      Riff(fmt + Chunk("data", Samples16({5, 6})) + Chunk("ICMT", "after")),
      Riff(fmt + Chunk("data", Samples16({5, 6}), 1000))};
  for (const auto& file : files) {
    TWave wave;
    ASSERT_TRUE(wave.ReadFromFile(Write(file)));
    ASSERT_TRUE(wave.WriteToFile(U16(Prog + "copy.wav")));
    ClearMessageHistory();
    TWave back;
    ASSERT_TRUE(back.ReadFromFile(U16(Prog + "copy.wav")));
    // The copy reads without reports: its sizes were written to match the 4 bytes kept.
    EXPECT_EQ(MessageCount(), 0u);
    EXPECT_EQ(back.DataBytes(), 4);
    EXPECT_EQ(back.Sample(1u, 0), 6);
  }
}

TEST_F(WaveTest, DecodesALawAndMuLawByG711) {
  const std::string codes = {'\xD5', '\x55', '\xAA', '\x2A'};
  TWave alaw;
  ASSERT_TRUE(alaw.ReadFromFile(Write(Riff(FmtChunk(6, 1, 8000, 8) + Chunk("data", codes)))));
  // A-law and mu-law decode to 16-bit samples, so the byte rate doubles: 8000 frames × 2 bytes =
  // 16000.
  EXPECT_EQ(alaw.Format().BitsPerSample, 16);
  EXPECT_EQ(alaw.Format().BytesPerSecond, 16000u);
  EXPECT_EQ(alaw.Sample(0u, 0), 8);
  EXPECT_EQ(alaw.Sample(1u, 0), -8);
  EXPECT_EQ(alaw.Sample(2u, 0), 32256);
  EXPECT_EQ(alaw.Sample(3u, 0), -32256);
  TWave mulaw;
  ASSERT_TRUE(mulaw.ReadFromFile(
      Write(Riff(FmtChunk(7, 1, 8000, 8) + Chunk("data", {'\x00', '\xFF', '\x80', '\x7E'})))));
  EXPECT_EQ(mulaw.Sample(0u, 0), -32124);
  EXPECT_EQ(mulaw.Sample(1u, 0), 0);
  EXPECT_EQ(mulaw.Sample(2u, 0), 32124);
  EXPECT_EQ(mulaw.Sample(3u, 0), -8);
  // The decoded image is a canonical file of its own.
  ASSERT_TRUE(mulaw.WriteToFile(U16(Prog + "m.wav")));
  TWave back;
  ASSERT_TRUE(back.ReadFromFile(U16(Prog + "m.wav")));
  // Written back, the decoded wave is plain PCM, tag 1.
  EXPECT_EQ(back.Format().FormatTag, 1);
  EXPECT_EQ(back.Sample(2u, 0), 32124);
}

TEST_F(WaveTest, LengthWithoutLoadingTheData) {
  // 22050 frames of 2 bytes at 22050 Hz make one second, 1000 ms.
  const std::string data(22050 * 2, '\0');
  const std::u16string file = Write(Pcm16File(1, 22050, data));
  EXPECT_EQ(WaveLength(file), 1000u);
  // A file that cannot be read has length 0.
  EXPECT_EQ(WaveLength(U16(Prog + "missing.wav")), 0u);
  TWave wave;
  // WithoutData reads only the headers: the length is known, the image stays empty.
  wave.WithoutData = true;
  ASSERT_TRUE(wave.ReadFromFile(file));
  EXPECT_EQ(wave.Length(), 1000u);
  EXPECT_TRUE(wave.Image().empty());
}

TEST_F(WaveTest, SampleCountMakesACanonicalImage) {
  // BytesPerSample is per frame: 2 channels × 2 bytes = 4, and 11025 × 4 = 44100 bytes a second.
  TWave wave(2, 16, 11025);
  EXPECT_EQ(wave.Format().BytesPerSecond, 44100u);
  EXPECT_EQ(wave.Format().BytesPerSample, 4);
  // 3 frames × 4 bytes = 12 data bytes; the image is the 44-byte header plus these, 56, with RIFF
  // size 48, that is 56 less the RIFF header's 8.
  wave.SetSampleCount(3);
  EXPECT_EQ(wave.DataBytes(), 12);
  ASSERT_EQ(wave.Image().size(), 56u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wave.Image().data()), 44),
            Riff(FmtChunk(1, 2, 11025, 16) + Chunk("data", "", 12), 48));
  // The new rate goes into the header: 22050 × 4 = 88200 bytes a second.
  wave.ConvertSampleRate(22050);
  ASSERT_TRUE(wave.WriteToFile(U16(Prog + "r.wav")));
  EXPECT_EQ(WaveLength(U16(Prog + "r.wav")), 0u) << "3 frames at 22050 Hz round to 0 ms";
  TWave back;
  ASSERT_TRUE(back.ReadFromFile(U16(Prog + "r.wav")));
  EXPECT_EQ(back.Format().SampleRate, 22050u);
  EXPECT_EQ(back.Format().BytesPerSecond, 88200u);
}

TEST_F(WaveTest, GetSampleReadsLowThenHighHalf) {
  TWave wave(1, 8, 8000);
  wave.SetSampleCount(2);
  wave.Data()[0] = 0x21;
  wave.Data()[1] = 0x43;
  // bit is the read position in bits; each GetSample advances it by the width asked.
  uint64_t bit = 0;
  std::vector<uint32_t> codes;
  // From 0x21 and 0x43 the low nibble comes first: 1, 2, 3, 4; the fifth read is past both bytes
  // and gives 0, yet bit still advances to 20.
  for (int i = 0; i < 5; ++i) codes.push_back(wave.GetSample(4, bit));
  EXPECT_EQ(codes, (std::vector<uint32_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(bit, 20u);
}

TEST_F(WaveTest, PanGainsAcrossTheRange) {
  // Gains are fixed point with 65536 as full: position 0 is hard left, the end of the range hard
  // right, its middle half each; positions outside are clamped, and a zero range centres.
  const struct {
    int32_t Position, Range, Left, Right;
  } cases[] = {{0, 1000, 65536, 0},   {1000, 1000, 0, 65536}, {500, 1000, 32768, 32768},
               {-10, 1000, 65536, 0}, {2000, 1000, 0, 65536}, {5, 0, 32768, 32768}};
  for (const auto& c : cases) {
    int32_t l, r;
    PanGains(c.Position, c.Range, l, r);
    EXPECT_EQ(l, c.Left) << c.Position << "/" << c.Range;
    EXPECT_EQ(r, c.Right) << c.Position << "/" << c.Range;
  }
}

TEST_F(WaveTest, ConvertChannelsScalesEachSide) {
  TWave mono;
  ASSERT_TRUE(mono.ReadFromFile(Write(Pcm16File(1, 8000, Samples16({1000, -3, 32767})))));
  // Full gain left, half right: each side is the sample times gain / 65536, truncated toward zero,
  // so -3 gives -1 and 32767 gives 16383.
  auto stereo = mono.ConvertChannels(2, 65536, 32768);
  EXPECT_EQ(stereo->Format().Channels, 2);
  EXPECT_EQ(stereo->SampleCount(), 3u);
  const int32_t expected[][2] = {{1000, 500}, {-3, -1}, {32767, 16383}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stereo->Sample(i, 0), expected[i][0]);
    EXPECT_EQ(stereo->Sample(i, 1), expected[i][1]);
  }
  // Double gain takes 32767 past the limit, and it clips there.
  auto loud = stereo->ConvertChannels(2, 131072, 0);
  EXPECT_EQ(loud->Sample(2u, 0), 32767) << "clipped, not wrapped";
  EXPECT_EQ(loud->Sample(2u, 1), 0);
  // To mono with full gains the sides are averaged: (1000 + 500) / 2 = 750, (-3 + -1) / 2 = -2.
  auto back = stereo->ConvertChannels(1, 65536, 65536);
  EXPECT_EQ(back->Sample(0u, 0), 750);
  EXPECT_EQ(back->Sample(1u, 0), -2);
  // Same channel count: a plain copy, with the gains unused.
  auto copy = mono.ConvertChannels(1, 0, 0);
  EXPECT_EQ(copy->Sample(0u, 0), 1000) << "mono to mono copies unchanged";

  // 8-bit samples are unsigned around 128, and the gain scales the distance from 128: 100 becomes
  // 50, -101 becomes -50, and a zero gain gives 128, silence.
  TWave bytes(1, 8, 8000);
  bytes.SetSampleCount(2);
  bytes.Data()[0] = 128 + 100;
  bytes.Data()[1] = 128 - 101;
  auto panned = bytes.ConvertChannels(2, 32768, 0);
  EXPECT_EQ(panned->Sample(0u, 0), 128 + 50);
  EXPECT_EQ(panned->Sample(1u, 0), 128 - 50);
  EXPECT_EQ(panned->Sample(1u, 1), 128);
}

TEST_F(WaveTest, ConvertBitsPerSample) {
  TWave wide;
  ASSERT_TRUE(wide.ReadFromFile(Write(Pcm16File(1, 8000, Samples16({-32768, 256, -300})))));
  // 16 to 8 bits keeps the high part made unsigned: -32768 gives 0, 256 gives 128 + 1, and -300
  // gives 127, its high part rounded toward zero.
  auto narrow = wide.ConvertBitsPerSample(8);
  EXPECT_EQ(narrow->Format().BitsPerSample, 8);
  EXPECT_EQ(narrow->Sample(0u, 0), 0);
  EXPECT_EQ(narrow->Sample(1u, 0), 129);
  EXPECT_EQ(narrow->Sample(2u, 0), 127);
  // Back to 16 bits, the distance from 128 becomes the high byte: 0 gives -32768, 129 gives 256.
  auto again = narrow->ConvertBitsPerSample(16);
  EXPECT_EQ(again->Sample(0u, 0), -32768);
  EXPECT_EQ(again->Sample(1u, 0), 256);
}

TEST_F(WaveTest, ConvertingANeverReadWaveGivesAnEmptyOne) {
  // Converting a wave that was never read gives an empty wave, which will not play.
  TWave empty;
  auto stereo = empty.ConvertChannels(2, 65536, 65536);
  EXPECT_TRUE(stereo->Image().empty());
  EXPECT_FALSE(stereo->Play());
}

} // namespace
} // namespace lentiva
