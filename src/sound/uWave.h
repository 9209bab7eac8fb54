#pragma once
// TWave: one sound in the RIFF WAVE format, kept as a complete in-memory wave
// image (everything from the "RIFF" header to the end of the sample data).
// Reading walks the chunks, reports and repairs damage, and decodes A-law and
// µ-law to 16-bit PCM; a wave converts to stereo with separate gains and
// writes back to a file. The unit also plays the system's sound scheme by
// event name and sound files by name.
//
// Departures from the wave reader of old, for damaged or hostile files:
// - a "data" chunk that claims more bytes than the file holds is reported as
//   "File truncated." and loaded as far as the file goes, so a tiny file can
//   never ask for gigabytes; a "fact" count above what the data holds (none
//   without a "data" chunk) is cut to it, and so is every count taken from
//   the data;
// - SampleCount counts frames (all channels of one instant) in every format,
//   also when it comes from the "data" chunk of a multi-channel file, and
//   A-law and µ-law decode every code of every channel;
// - an unknown chunk identifier is reported once per file, not once per
//   chunk; LIST chunks nest at most MaxListDepth deep;
// - samples outside the data read as 0, a conversion of a sample size it does
//   not handle gives silence instead of unfilled memory, gains above 65536
//   clip instead of wrapping, and PanGains with no range gives the middle;
// - WriteToFile writes RIFF and data sizes that match what it writes.
//
// The system's sound scheme is the freedesktop sound theme: the scheme's
// event names map onto theme names (WindowsSoundThemeNames) whose files are
// looked up in XDG_DATA_HOME and XDG_DATA_DIRS. Playing goes through the
// platform's sound player; having no sound output is not an error (logged
// once as a warning, then sounds are skipped).
//
// Playing departs from the system player it stands in for, since the files
// it plays are the desktop's and any user's:
// - a sound that cannot be played (missing, damaged, a format the decoder
//   does not know) is logged once per file as a warning and never shown as a
//   message: the message would play a sound of its own, which could fail
//   again;
// - theme sounds and compressed waves are decoded on a thread of their own,
//   never on the caller's, and only from regular files (a named pipe would
//   wait for ever);
// - a sound longer than MaxSoundSeconds or larger than MaxSoundBytes once
//   decoded is refused, also as a wave file read to be played.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lentiva {

static_assert(std::endian::native == std::endian::little,
              "wave images are kept in the file's little-endian layout");

using TId = char[4];

struct TWaveRIFFHeader {
  TId GroupID;             // "RIFF"
  uint32_t BytesFollowing; // file size - 8
  TId RiffType;            // "WAVE"
};

struct TWaveChunk {
  TId ChunkId;
  uint32_t ChunkSize; // the body, without this header or the pad byte
};

enum : uint16_t { wfPCM = 1, wfMicrosoftADPCM = 2, wfALaw = 6, wfMuLaw = 7, wfIMAADPCM = 17 };

struct TWaveFormatChunk {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint32_t BytesPerSecond = 0;
  uint16_t BytesPerSample = 0; // one frame, all channels
  uint16_t BitsPerSample = 0;  // one channel
};

// The canonical header written in front of sample data.
struct TCompleteWave {
  TWaveRIFFHeader Head;
  TWaveChunk FormatChunk;
  TWaveFormatChunk Format;
  TWaveChunk DataChunk;
};
static_assert(sizeof(TWaveRIFFHeader) == 12 && sizeof(TWaveChunk) == 8 &&
              sizeof(TWaveFormatChunk) == 16 && sizeof(TCompleteWave) == 44);

constexpr uint32_t CompleteWaveSize = sizeof(TCompleteWave);
constexpr int MaxListDepth = 8;

class TWave {
public:
  // Empty: no format, no image.
  TWave() = default;
  // PCM of that shape, no image yet.
  TWave(uint16_t Channels, uint16_t BitsPerSample, uint32_t SampleRate);

  // Replaces the wave with the file's; false when the file cannot be opened
  // (the file class reported it). Damage is reported and reading goes on.
  bool ReadFromFile(const std::u16string& FileName);
  // Replaces the file with the image; false on failure (reported).
  bool WriteToFile(const std::u16string& FileName);

  const TWaveFormatChunk& Format() const { return FFormat; }
  uint32_t SampleCount() const { return FSampleCount; }
  // A new count of frames: the image becomes a canonical header and that
  // much data (bytes beyond the old image are 0).
  void SetSampleCount(uint32_t Value);
  uint32_t PreDataSize() const { return FPreDataSize; }
  int64_t DataBytes() const { return FDataBytes; }
  const uint8_t* Data() const { return FImage.empty() ? nullptr : FImage.data() + FPreDataSize; }
  uint8_t* Data() { return FImage.empty() ? nullptr : FImage.data() + FPreDataSize; }
  // The image: header, the chunks before the data, the data.
  const std::vector<uint8_t>& Image() const { return FImage; }
  // Duration in milliseconds.
  uint32_t Length() const;

  // Frame Index, Channel; as unsigned byte, signed 16 or signed 32 bits.
  int32_t Sample(uint32_t Index, uint16_t Channel) const;
  // Element Index of the interleaved data.
  int32_t Sample(uint64_t Index) const;
  // BitLength bits at bit BitIndex of the data (low then high half of each
  // byte for 4-bit codes); BitIndex advances by BitLength.
  uint32_t GetSample(uint8_t BitLength, uint64_t& BitIndex) const;
  // Stores a 16-bit sample at P and moves P past it.
  static void AddSample(uint8_t*& P, int16_t Value);

  // A new wave with NewChannels, the same rate, sample size and count, the
  // samples scaled by Left and Right in 1/65536 (65536 keeps them).
  std::unique_ptr<TWave> ConvertChannels(uint16_t NewChannels, int32_t Left, int32_t Right) const;
  std::unique_ptr<TWave> ConvertBitsPerSample(uint16_t NewBitsPerSample) const;
  // Relabels the rate; the samples are not resampled.
  void ConvertSampleRate(uint32_t SampleRate);

  // Hands the image to the sound player (asynchronous). An empty wave plays
  // nothing; a refused one is reported. False when nothing plays.
  bool Play() const;

  // Read headers only (to measure the length).
  bool WithoutData = false;

private:
  TWaveFormatChunk FFormat;
  uint32_t FSampleCount = 0;
  uint32_t FPreDataSize = 0;
  int64_t FDataBytes = 0;
  std::vector<uint8_t> FImage;
  // Where the image holds the "fmt " body, so format changes reach it; 0: none.
  uint32_t FFormatPos = 0;
  // The file it was read from, for reports.
  std::u16string FFileName;

  void WriteCompleteHeader();
  void WriteFormatToImage();
  void DecodeLaw();
  uint32_t FramesInData() const;
  friend class TWaveReader;
};

// 0 when the file does not exist, else its Length (headers only).
uint32_t WaveLength(const std::u16string& FileName);
// Gains of a horizontal position within Range: 65536 and 0 at 0.
void PanGains(int32_t Position, int32_t Range, int32_t& Left, int32_t& Right);

constexpr int WindowsSoundCount = 16;
// The sound scheme's events by number, and the sound theme's name for each.
extern const char16_t* const WindowsSoundNames[WindowsSoundCount];
extern const char16_t* const WindowsSoundThemeNames[WindowsSoundCount];
// The theme searched before "freedesktop"; empty: only "freedesktop".
extern std::u16string SoundThemeName;

// Plays the scheme's sound of event number Event (0 "SystemAsterisk", ...).
void PlayWindowsSound(int32_t Event);
// The same by the event's name ("SystemQuestion", ...).
void PlayWindowsSound(const std::u16string& EventName);
// The theme file of a scheme event, empty when there is none.
std::u16string WindowsSoundFile(const std::u16string& EventName);
// Plays a sound file (made absolute with FullDir); empty plays nothing.
void PlaySoundFile(const std::u16string& FileName);
// Stops the sound playing, and one still being decoded.
void StopSound();
// A sound is being decoded or plays.
bool SoundPending();

} // namespace lentiva
