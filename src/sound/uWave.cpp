/*
 * Loads, converts and plays RIFF WAVE sounds. TWaveReader walks a file's chunks into a TWave,
 * which keeps the file image from its header to the end of the sample data, with FPreDataSize
 * marking where the samples begin and FFormatPos where the format body sits. A-law and mu-law data
 * are expanded to 16-bit PCM right after reading, through tables built once. Play hands plain PCM
 * of 8, 16 or 32 bits straight to the platform player; other encodings and every named file go to
 * one detached decoder thread that keeps at most one waiting request and uses a generation
 * counter, so that StopSound can void a decode already under way. Event names map to freedesktop
 * theme files, which are searched under the XDG data directories.
 */
#include "sound/uWave.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "framework/uFiles.h"
#include "platform/uSoundFile.h"
#include "platform/uSoundPlayer.h"
#include "platform/uUnicode.h"
#include "util/uFile.h"
#include "util/uLogger.h"
#include "util/uMessages.h"

namespace lentiva {

// The position in this table is the event number that PlayWindowsSound(int32_t) takes, and the
// entry at the same index of WindowsSoundThemeNames is that event's theme name.
const char16_t* const WindowsSoundNames[WindowsSoundCount] = {
    u"SystemAsterisk",    u"Close",       u"SystemHand", u".Default",
    u"SystemExclamation", u"SystemExit",  u"Maximize",   u"MenuCommand",
    u"MenuPopup",         u"Minimize",    u"Open",       u"AppGPFault",
    u"SystemQuestion",    u"RestoreDown", u"RestoreUp",  u"SystemStart"};

// Indexes 2 and 11 both map to "dialog-error", so those two events find the same file.
const char16_t* const WindowsSoundThemeNames[WindowsSoundCount] = {
    u"dialog-information", u"window-close",       u"dialog-error",       u"bell",
    u"dialog-warning",     u"desktop-logout",     u"window-maximized",   u"menu-click",
    u"menu-popup",         u"window-minimized",   u"window-new",         u"dialog-error",
    u"dialog-question",    u"window-unmaximized", u"window-unminimized", u"desktop-login"};

// While this is empty, WindowsSoundFile searches only the "freedesktop" theme.
std::u16string SoundThemeName;

namespace {

bool SameId(const TId& Id, const char* Text) {
  // Exactly four bytes are compared, with no terminator, so Text needs at least four characters;
  // this is why "fmt " keeps its trailing space.
  return std::memcmp(Id, Text, 4) == 0;
}

void SetId(TId& Id, const char* Text) {
  // Copies four bytes and no terminating zero, which is the layout the file uses.
  std::memcpy(Id, Text, 4);
}

// An identifier as it can be shown: unprintable bytes become "?".
std::u16string IdText(const TId& Id) {
  std::u16string s;
  // The view spans all four bytes, embedded zeros included; where char is signed, bytes above 127
  // are negative and also become '?'.
  for (char c : std::string_view(Id, 4)) s += c >= 32 && c < 127 ? char16_t(c) : u'?';
  return s;
}

std::u16string DecimalText(uint64_t Value) {
  return FromUtf8(std::to_string(Value));
}

// ITU-T G.711 expansion of the 8-bit codes to 16-bit linear values.
struct TLawTables {
  std::array<int16_t, 256> ALaw, MuLaw;
  TLawTables() {
    for (int code = 0; code < 256; ++code) {
      // The XOR undoes the inversion of alternate bits. Bit 7 is the sign, bits 4 to 6 the segment
      // and the low four bits the mantissa. Example: code 0xD5 gives a = 0x80, segment 0, t = 8,
      // sign set, so the result is +8.
      int a = code ^ 0x55;
      int t = (a & 0x0f) << 4;
      const int segment = (a & 0x70) >> 4;
      if (segment == 0)
        t += 8;
      else
        t = (t + 0x108) << (segment - 1);
      ALaw[size_t(code)] = int16_t(a & 0x80 ? t : -t);

      // Mu-law codes are stored complemented. The bias 0x84 is added before the exponent shift and
      // taken off afterwards. Example: code 0xFF decodes to 0, and code 0x00 to 0x84 - (0xFC << 7)
      // = -32124.
      const int u = ~code & 0xff;
      const int m = (((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4);
      MuLaw[size_t(code)] = int16_t(u & 0x80 ? 0x84 - m : m - 0x84);
    }
  }
};

const TLawTables& LawTables() {
  // A function-local static, so the tables are built on first use and C++11 makes that
  // initialisation happen once even across threads.
  static const TLawTables tables;
  return tables;
}

int16_t Read16(const uint8_t* P) {
  int16_t v;
  // memcpy is used because samples sit at any offset in the image and need not be aligned.
  std::memcpy(&v, P, 2);
  return v;
}

void Write16(uint8_t* P, int32_t V) {
  // Clamping makes overflowing values clip instead of wrapping: 40000 is stored as 32767.
  const int16_t v = int16_t(std::clamp(V, -32768, 32767));
  std::memcpy(P, &v, 2);
}

// A sample scaled by a gain in 1/65536, truncated towards zero.
int32_t Scale(int32_t Sample, int32_t Gain) {
  // The product is taken in 64 bits so that large gains cannot overflow. Example: 1000 at gain
  // 32768 gives 500, and -3 at 32768 gives -1, because the division truncates towards zero.
  return int32_t(int64_t(Sample) * Gain / 65536);
}

// The player reports a missing output once; sounds are then skipped.
void InstallSoundReport() {
  static std::once_flag once;
  // The hook is installed once, however many calls to Play or PlaySoundFile come and from
  // whichever threads.
  std::call_once(once, [] {
    SetSoundFailureHook([](const std::string& Reason) {
      LogAdd(u"No sound output (" + FromUtf8(Reason) + u"); sounds are skipped.", mlWarning);
    });
  });
}

// What plays the sounds that are not plain PCM: a thread of its own decodes
// them (a theme sound, a compressed wave), so that no decoding ever holds
// the user interface, and hands them to the player. A new sound replaces one
// still waiting; one asked for before StopSound is not played after it.
// Never destroyed: the thread may still run while the program's statics go.
class TSoundDecoder {
public:
  // Run decodes Image when it is set and Path otherwise. Holding the image by shared pointer gives
  // the request its own copy, apart from the TWave that sent it.
  struct TRequest {
    std::u16string Name;                               // for the report
    std::string Path;                                  // a file to decode, or
    std::shared_ptr<const std::vector<uint8_t>> Image; // a wave image
  };

  void Submit(TRequest Request) {
    std::lock_guard<std::mutex> g(FLock);
    // Any request still waiting is overwritten, and raising the generation keeps a decode already
    // running from playing its result.
    FPending = std::move(Request);
    FHasPending = true;
    ++FGeneration;
    // The worker is started lazily on the first Submit and only once; capturing this is possible
    // because the decoder is never destroyed.
    if (!FStarted) {
      FStarted = true;
      std::thread([this] { Run(); }).detach();
    }
    FWake.notify_one();
  }

  void Cancel() {
    std::lock_guard<std::mutex> g(FLock);
    // This does not interrupt a running decode: Run sees the changed generation afterwards and
    // drops the result.
    FHasPending = false;
    ++FGeneration;
  }

  bool Busy() {
    std::lock_guard<std::mutex> g(FLock);
    // Covers only the decoder's side; SoundPending adds the player's state.
    return FHasPending || FDecoding;
  }

  // Each sound is told once per run, in the log only: a message would play
  // a sound of its own, which could fail in turn.
  void Report(const std::u16string& Name, const std::u16string& Reason) {
    {
      // This lock is separate from FLock, so Run can call Report while it holds FLock without
      // deadlocking. A name already in the set returns silently, and the log write happens outside
      // the lock.
      std::lock_guard<std::mutex> g(FReportLock);
      if (!FReported.insert(Name).second) return;
    }
    LogAdd(u"The sound " + Name + u" cannot be played: " + Reason, mlWarning);
  }

private:
  // FLock guards the flags, FGeneration and FPending; FReportLock guards only FReported.
  std::mutex FLock, FReportLock;
  std::condition_variable FWake;
  bool FStarted = false, FHasPending = false, FDecoding = false;
  // Raised by each Submit and each Cancel. A finished decode plays only when the counter still has
  // the value it had when that decode began.
  uint64_t FGeneration = 0;
  TRequest FPending;
  std::set<std::u16string> FReported;

  // The lock is held only to take a request and to hand over its result. Decoding runs unlocked,
  // so Submit and Cancel never wait for it.
  void Run() {
    std::unique_lock<std::mutex> l(FLock);
    for (;;) {
      // The predicate covers spurious wakeups and a notify that came before the thread started
      // waiting.
      FWake.wait(l, [this] { return FHasPending; });
      const TRequest r = std::move(FPending);
      FHasPending = false;
      // FDecoding is set before the lock is released, so Busy stays true between taking the
      // request and finishing it.
      FDecoding = true;
      const uint64_t generation = FGeneration;
      l.unlock();
      auto sound = std::make_shared<TSoundData>();
      std::string error;
      bool missing = false;
      const bool ok = r.Image ? DecodeSoundMemory(r.Image->data(), r.Image->size(), *sound, error)
                              : DecodeSoundFile(r.Path, *sound, error, missing);
      // Failures are reported even when the request was cancelled meanwhile.
      if (!ok) Report(r.Name, missing ? u"the file does not exist" : FromUtf8(error));
      l.lock();
      // Under the lock, so that a StopSound now either comes first or stops it.
      if (ok && generation == FGeneration && PlaySoundData(std::move(sound)) == srRefused)
        Report(r.Name, UnsupportedShape);
      // Cleared under the lock, after the hand-over, so SoundPending never sees the decoder idle
      // before the player has the sound.
      FDecoding = false;
    }
  }

  static constexpr const char16_t* UnsupportedShape = u"unsupported channel count or sample rate";
};

TSoundDecoder& Decoder() {
  static TSoundDecoder* decoder = new TSoundDecoder;
  return *decoder;
}

} // namespace

// Reads one wave file into a TWave: the chunk walk with its reports.
class TWaveReader {
public:
  // Wave, File and FileName are held by reference and must outlive the reader. The file size is
  // read once, here.
  TWaveReader(TWave& Wave, TFile& File, const std::u16string& FileName)
      : W(Wave), F(File), Name(FileName), FileSize(File.FileSize()) {}

  void Read() {
    TWaveRIFFHeader head{};
    // A file shorter than the 12-byte header reads what exists and leaves the rest zero. The
    // identifier check below then fails, but reading goes on.
    const uint32_t headSize = uint32_t(std::min<int64_t>(FileSize, sizeof head));
    if (headSize < sizeof head) Truncated();
    // With an empty file no read is tried; a failed read ends Read with the wave still empty.
    if (headSize > 0 && !ReadAt(0, &head, headSize)) return;
    if (!SameId(head.GroupID, "RIFF") || !SameId(head.RiffType, "WAVE"))
      IOError(Name, u"File is not wave.");
    bool repaired = false;
    // Only a complete header is compared. Example: a 1000-byte file must declare 992; any other
    // value is reported and corrected in the image below.
    if (headSize == sizeof head && int64_t(head.BytesFollowing) != FileSize - 8) {
      IOError(Name, u"Wave bytes following repaired.");
      repaired = true;
    }
    Walk(sizeof head, FileSize, 0);
    // No count may promise more frames than the data holds (none without a
    // data chunk or a usable format): conversions allocate by the count.
    W.FSampleCount = std::min(W.FSampleCount, W.FramesInData());
    // WithoutData (measuring the length) stops here with the counts set. A data offset beyond 32
    // bits stops too, because FPreDataSize holds 32 bits.
    if (!DataFound) return;
    if (W.WithoutData || DataPos > int64_t(UINT32_MAX)) return;
    if (TooLong()) {
      Decoder().Report(Name, u"it is longer than " + DecimalText(MaxSoundSeconds) +
                                 u" seconds or larger than " + DecimalText(MaxSoundBytes >> 20) +
                                 u" MiB");
      // Zeroed counts make Length give 0 and make Play return false.
      W.FDataBytes = 0;
      W.FSampleCount = 0;
      return;
    }
    W.FPreDataSize = uint32_t(DataPos);
    // Only the bytes up to the end of the data are kept; chunks after the data are dropped from
    // the image.
    W.FImage.resize(size_t(DataPos + W.FDataBytes));
    for (int64_t at = 0; at < int64_t(W.FImage.size());) {
      // Read in pieces of at most 1 GiB to stay within a 32-bit count. A failed piece clears the
      // image, so Data() returns null.
      const uint32_t piece = uint32_t(std::min<int64_t>(int64_t(W.FImage.size()) - at, 1 << 30));
      if (!ReadAt(at, W.FImage.data() + at, piece)) {
        W.FImage.clear();
        W.FPreDataSize = 0;
        return;
      }
      at += piece;
    }
    if (repaired && W.FImage.size() >= 8) {
      // The corrected size goes to offset 4, capped at UINT32_MAX.
      const uint32_t following = uint32_t(std::min<int64_t>(FileSize - 8, UINT32_MAX));
      std::memcpy(W.FImage.data() + 4, &following, 4);
    }
    // The G.711 codes are bytes; other sizes are left to the player to refuse.
    if ((W.FFormat.FormatTag == wfALaw || W.FFormat.FormatTag == wfMuLaw) &&
        W.FFormat.BitsPerSample == 8 && W.FFormat.Channels)
      W.DecodeLaw();
  }

private:
  TWave& W;
  TFile& F;
  const std::u16string& Name;
  const int64_t FileSize;
  bool DataFound = false;
  // Offset of the data body in the file. A later data chunk replaces both this and DataFound's
  // source.
  int64_t DataPos = 0;
  bool TruncationReported = false;
  // Holds the identifiers already reported, so each one is reported once per file.
  std::set<std::u16string> UnknownIds;

  // A sound to be played is kept whole in memory and decoded A-law and
  // mu-law take twice their bytes: one beyond the limits is not loaded.
  bool TooLong() const {
    const TWaveFormatChunk& f = W.FFormat;
    const bool law = f.FormatTag == wfALaw || f.FormatTag == wfMuLaw;
    // Example: 1 MiB of mu-law data counts as 2 MiB. The second test compares frames against
    // seconds times the rate.
    const int64_t bytes = W.FDataBytes * (law ? 2 : 1);
    return bytes > MaxSoundBytes ||
           (f.SampleRate > 0 && int64_t(W.FSampleCount) > MaxSoundSeconds * f.SampleRate);
  }

  bool ReadAt(int64_t Pos, void* Buffer, uint32_t Count) {
    return F.Seek(Pos) && F.BlockRead(Buffer, Count);
  }

  void Truncated() {
    // Reported once per file, however many chunks run past the end.
    if (TruncationReported) return;
    TruncationReported = true;
    IOError(Name, u"File truncated.");
  }

  void Walk(int64_t From, int64_t To, int Depth) {
    int64_t pos = From;
    // Runs while a whole 8-byte chunk header fits before To. body is the declared size cut to what
    // remains. Example: a header at 36 with size 100 in an 80-byte file gives p = 44, available 36
    // and body 36.
    while (To - pos >= int64_t(sizeof(TWaveChunk))) {
      TWaveChunk chunk;
      if (!ReadAt(pos, &chunk, sizeof chunk)) return;
      const int64_t p = pos + int64_t(sizeof chunk);
      const int64_t available = To - p;
      const int64_t size = chunk.ChunkSize;
      const uint32_t body = uint32_t(std::min(size, available));
      if (SameId(chunk.ChunkId, "fmt ")) {
        // Reset first so that a short body leaves zeros, not the fields of an earlier fmt chunk.
        // Bytes beyond the 16 read are skipped.
        W.FFormat = {};
        const uint32_t n = std::min<uint32_t>(body, sizeof W.FFormat);
        if (n > 0 && !ReadAt(p, &W.FFormat, n)) return;
        // Kept only when the whole 16-byte body was read and its offset fits 32 bits; 0 makes
        // WriteFormatToImage do nothing.
        W.FFormatPos = n == sizeof W.FFormat && p <= int64_t(UINT32_MAX) ? uint32_t(p) : 0;
        const uint16_t tag = W.FFormat.FormatTag;
        // An unknown tag is reported, and reading goes on.
        if (tag != wfPCM && tag != wfMicrosoftADPCM && tag != wfALaw && tag != wfMuLaw &&
            tag != wfIMAADPCM)
          ErrorMsg(u"Invalid wave format. Chunk format tag is %1.", {DecimalText(tag)});
      } else if (SameId(chunk.ChunkId, "fact")) {
        // A body shorter than four bytes fills only its own bytes of a zeroed count.
        uint32_t count = 0;
        const uint32_t n = std::min<uint32_t>(body, sizeof count);
        if (n > 0 && !ReadAt(p, &count, n)) return;
        // The fact count wins over a count derived from data; Read later cuts it to what the data
        // holds.
        W.FSampleCount = count;
      } else if (SameId(chunk.ChunkId, "data")) {
        int64_t bytes = body;
        if (size > available) {
          Truncated();
          // Whole frames only: a cut frame would play as noise.
          if (W.FFormat.BytesPerSample > 0) bytes -= bytes % W.FFormat.BytesPerSample;
        }
        W.FDataBytes = bytes;
        // A count is derived only when no fact chunk came before the data.
        if (W.FSampleCount == 0) W.FSampleCount = W.FramesInData();
        DataPos = p;
        DataFound = true;
      } else if (SameId(chunk.ChunkId, "LIST")) {
        // The first four bytes of a LIST body are its list type and are skipped. The sub-walk ends
        // at the body's end, and MaxListDepth bounds the nesting.
        if (Depth < MaxListDepth && body >= 4) Walk(p + 4, p + body, Depth + 1);
      } else if (SameId(chunk.ChunkId, "ICRD") || SameId(chunk.ChunkId, "IENG") ||
                 SameId(chunk.ChunkId, "ISBJ") || SameId(chunk.ChunkId, "ICOP") ||
                 SameId(chunk.ChunkId, "DISP") || SameId(chunk.ChunkId, "ISFT") ||
                 SameId(chunk.ChunkId, "ICMT")) {
        // Text the program does not use.
      } else if (UnknownIds.insert(IdText(chunk.ChunkId)).second) {
        Warning(u"Unknown chunk id %1 in file %2!", {IdText(chunk.ChunkId), Name});
      }
      // A chunk that runs past To ends the walk. The data chunk has already reported truncation,
      // so it is not reported twice.
      if (size > available) {
        if (!SameId(chunk.ChunkId, "data")) Truncated();
        return;
      }
      // Bodies are padded to even length: with size 5, the next header starts 6 bytes after p.
      pos = p + size + (size & 1);
    }
  }
};

TWave::TWave(uint16_t Channels, uint16_t BitsPerSample, uint32_t SampleRate) {
  FFormat.FormatTag = wfPCM;
  FFormat.Channels = Channels;
  FFormat.SampleRate = SampleRate;
  // Rounded up to whole bytes. Example: 2 channels, 16 bits and 44100 Hz give 176400 bytes per
  // second and 4 bytes per frame; 1 channel of 4 bits gives 1 byte per frame.
  FFormat.BytesPerSecond = uint32_t((uint64_t(Channels) * BitsPerSample * SampleRate + 7) / 8);
  FFormat.BytesPerSample = uint16_t((uint32_t(Channels) * BitsPerSample + 7) / 8);
  FFormat.BitsPerSample = BitsPerSample;
}

bool TWave::ReadFromFile(const std::u16string& FileName) {
  // The reset clears every field, so WithoutData is carried across it; WaveLength relies on this.
  // A damaged content still returns true, and only a failed open returns false.
  const bool withoutData = WithoutData;
  *this = TWave();
  WithoutData = withoutData;
  FFileName = FileName;
  TFile f;
  if (!f.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark | RegularFileOnly))
    return false;
  TWaveReader(*this, f, FileName).Read();
  f.Close();
  return true;
}

bool TWave::WriteToFile(const std::u16string& FileName) {
  // The kept headers may still count chunks that followed the data, or data
  // that a truncated file never had; the written file holds only the image.
  if (FImage.size() >= 8 && FPreDataSize >= 8) {
    const uint32_t following = uint32_t(FImage.size() - 8);
    std::memcpy(FImage.data() + 4, &following, 4);
    // The data chunk's size field is the four bytes right before the data. FPreDataSize >= 8 keeps
    // that write inside the image.
    const uint32_t data = uint32_t(FDataBytes);
    std::memcpy(FImage.data() + FPreDataSize - 4, &data, 4);
  }
  return WriteBufferToFile(FileName, FImage.data(), FImage.size());
}

uint32_t TWave::FramesInData() const {
  // Example: 1000 bytes of 16-bit stereo make 8000 / 32 = 250 frames. The result is capped at
  // UINT32_MAX.
  const uint64_t bitsPerFrame = uint64_t(FFormat.BitsPerSample) * FFormat.Channels;
  if (bitsPerFrame == 0) return 0;
  return uint32_t(std::min<uint64_t>(uint64_t(FDataBytes) * 8 / bitsPerFrame, UINT32_MAX));
}

// FImage must already hold at least CompleteWaveSize bytes. BytesFollowing is data + 36, the
// 44-byte header less 8.
void TWave::WriteCompleteHeader() {
  TCompleteWave h;
  SetId(h.Head.GroupID, "RIFF");
  h.Head.BytesFollowing = uint32_t(FDataBytes + 36);
  SetId(h.Head.RiffType, "WAVE");
  SetId(h.FormatChunk.ChunkId, "fmt ");
  h.FormatChunk.ChunkSize = sizeof(TWaveFormatChunk);
  h.Format = FFormat;
  SetId(h.DataChunk.ChunkId, "data");
  h.DataChunk.ChunkSize = uint32_t(FDataBytes);
  std::memcpy(FImage.data(), &h, sizeof h);
  // The format body then sits at offset 20, right after the RIFF header and the fmt chunk header.
  FFormatPos = offsetof(TCompleteWave, Format);
}

void TWave::WriteFormatToImage() {
  if (FFormatPos > 0 && FFormatPos + sizeof FFormat <= FImage.size())
    std::memcpy(FImage.data() + FFormatPos, &FFormat, sizeof FFormat);
}

void TWave::SetSampleCount(uint32_t Value) {
  // An equal count returns early and leaves the image as it was.
  if (Value == FSampleCount) return;
  FSampleCount = Value;
  FDataBytes = int64_t((uint64_t(FFormat.BitsPerSample) * FFormat.Channels * Value + 7) / 8);
  // resize keeps the old leading bytes and zero-fills new ones; WriteCompleteHeader then
  // overwrites the first 44.
  FImage.resize(size_t(FDataBytes) + CompleteWaveSize);
  WriteCompleteHeader();
  FPreDataSize = CompleteWaveSize;
}

void TWave::DecodeLaw() {
  const TLawTables& tables = LawTables();
  const auto& table = FFormat.FormatTag == wfALaw ? tables.ALaw : tables.MuLaw;
  const uint16_t channels = FFormat.Channels;
  // Limited by both the count and the bytes. Example: 100 stereo frames in 200 bytes give 200
  // codes, 400 output bytes and 100 frames.
  const uint64_t codes =
      std::min<uint64_t>(uint64_t(FSampleCount) * channels, uint64_t(FDataBytes));
  std::vector<uint8_t> image(CompleteWaveSize + 2 * codes);
  uint8_t* out = image.data() + CompleteWaveSize;
  // Reads from the old image, which is still in place until the move below.
  const uint8_t* in = Data();
  for (uint64_t i = 0; i < codes; ++i) AddSample(out, table[in[i]]);
  FImage = std::move(image);
  FFormat.FormatTag = wfPCM;
  FFormat.Channels = channels;
  FFormat.BitsPerSample = 16;
  FFormat.BytesPerSample = uint16_t(2 * channels);
  FFormat.BytesPerSecond = uint32_t(uint64_t(2) * channels * FFormat.SampleRate);
  FDataBytes = int64_t(2 * codes);
  FSampleCount = uint32_t(codes / channels);
  FPreDataSize = CompleteWaveSize;
  WriteCompleteHeader();
}

uint32_t TWave::Length() const {
  const uint64_t rate = FFormat.SampleRate;
  if (rate == 0) return 0;
  // Rounds to the nearest millisecond: 2 frames at 3000 Hz give (4000 + 3000) / 6000 = 1, and 1
  // frame gives 0.
  return uint32_t((uint64_t(FSampleCount) * 2000 + rate) / (2 * rate));
}

int32_t TWave::Sample(uint32_t Index, uint16_t Channel) const {
  // Channel is not checked against the channel count; an index past the data reads 0.
  return Sample(uint64_t(Index) * FFormat.Channels + Channel);
}

int32_t TWave::Sample(uint64_t Index) const {
  const uint16_t bits = FFormat.BitsPerSample;
  if (bits != 8 && bits != 16 && bits != 32) return 0;
  const uint64_t size = bits / 8;
  if (FImage.empty() || Index >= uint64_t(FDataBytes) / size) return 0;
  const uint8_t* p = Data() + Index * size;
  // 8-bit samples come back unsigned, from 0 to 255, not centred on 0.
  if (bits == 8) return *p;
  if (bits == 16) return Read16(p);
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint32_t TWave::GetSample(uint8_t BitLength, uint64_t& BitIndex) const {
  const uint64_t byte = BitIndex / 8;
  uint32_t word = 0;
  if (!FImage.empty() && byte < uint64_t(FDataBytes))
    std::memcpy(&word, Data() + byte, size_t(std::min<uint64_t>(4, uint64_t(FDataBytes) - byte)));
  // For 4-bit codes an even BitIndex takes the low nibble and an odd one the high nibble. Example:
  // byte 0xAB gives 0xB at bit 0 and 0xA at bit 4.
  const unsigned shift = unsigned(8 - (BitIndex & 7)) & 7;
  BitIndex += BitLength;
  const uint32_t mask = BitLength >= 32 ? 0xffffffffu : (1u << BitLength) - 1;
  return (word >> shift) & mask;
}

void TWave::AddSample(uint8_t*& P, int16_t Value) {
  // The caller must leave room for two bytes at P.
  std::memcpy(P, &Value, 2);
  P += 2;
}

std::unique_ptr<TWave> TWave::ConvertChannels(uint16_t NewChannels, int32_t Left,
                                              int32_t Right) const {
  const uint16_t bits = FFormat.BitsPerSample, channels = FFormat.Channels;
  auto result = std::make_unique<TWave>(NewChannels, bits, FFormat.SampleRate);
  // The result is built with zeroed data of the full length first, so every rejected input below
  // returns silence of the right length.
  result->SetSampleCount(FSampleCount);
  if (result->FImage.empty() || FImage.empty() || (bits != 8 && bits != 16) || channels < 1 ||
      channels > 2 || NewChannels < 1 || NewChannels > 2)
    return result;
  const uint32_t frames = std::min(FSampleCount, FramesInData());
  const uint8_t* in = Data();
  uint8_t* out = result->Data();
  if (channels == NewChannels && channels == 1) {
    // Mono to mono is copied unchanged: the gains are not applied.
    std::memcpy(out, in, size_t(std::min<int64_t>(FDataBytes, result->FDataBytes)));
    return result;
  }
  // 8-bit samples are unsigned around 128; the gains act on the signed value.
  const int32_t bias = bits == 8 ? 128 : 0;
  const int32_t low = bits == 8 ? -128 : -32768, high = bits == 8 ? 127 : 32767;
  const auto get = [&](uint64_t I) {
    return bits == 8 ? int32_t(in[I]) - 128 : Read16(in + 2 * I);
  };
  const auto put = [&](uint64_t I, int32_t V) {
    V = std::clamp(V, low, high);
    if (bits == 8)
      out[I] = uint8_t(V + bias);
    else
      Write16(out + 2 * I, V);
  };
  for (uint64_t i = 0; i < frames; ++i) {
    if (channels == 1) {
      const int32_t s = get(i);
      // Mono to stereo duplicates each sample. Example: 1000 with Left 65536 and Right 0 becomes
      // 1000 and 0.
      put(2 * i, Scale(s, Left));
      put(2 * i + 1, Scale(s, Right));
    } else if (NewChannels == 2) {
      put(2 * i, Scale(get(2 * i), Left));
      put(2 * i + 1, Scale(get(2 * i + 1), Right));
    } else {
      // Stereo to mono averages the scaled pair. Example: 1000 and 3000 at full gain give 2000;
      // put clamps the result.
      put(i, (Scale(get(2 * i), Left) + Scale(get(2 * i + 1), Right)) / 2);
    }
  }
  return result;
}

std::unique_ptr<TWave> TWave::ConvertBitsPerSample(uint16_t NewBitsPerSample) const {
  const uint16_t bits = FFormat.BitsPerSample;
  auto result = std::make_unique<TWave>(FFormat.Channels, NewBitsPerSample, FFormat.SampleRate);
  result->SetSampleCount(FSampleCount);
  if (result->FImage.empty() || FImage.empty()) return result;
  const uint64_t values = uint64_t(std::min(FSampleCount, FramesInData())) * FFormat.Channels;
  const uint8_t* in = Data();
  uint8_t* out = result->Data();
  // Only this copy and the two 8/16-bit conversions below are handled; any other pair of sizes
  // leaves the zeroed data.
  if (bits == NewBitsPerSample && (bits == 8 || bits == 16)) {
    std::memcpy(out, in, size_t(std::min<int64_t>(FDataBytes, result->FDataBytes)));
  } else if (bits == 16 && NewBitsPerSample == 8) {
    // Example: -32768 becomes 0, and 32767 becomes 255. -1 becomes 128, because the division
    // truncates towards zero.
    for (uint64_t i = 0; i < values; ++i) out[i] = uint8_t(Read16(in + 2 * i) / 256 + 128);
  } else if (bits == 8 && NewBitsPerSample == 16) {
    // Example: 255 becomes 127 * 256 = 32512, and 128 becomes 0.
    for (uint64_t i = 0; i < values; ++i) Write16(out + 2 * i, (int32_t(in[i]) - 128) * 256);
  }
  return result;
}

void TWave::ConvertSampleRate(uint32_t SampleRate) {
  FFormat.SampleRate = SampleRate;
  // The field and, through FFormatPos, the image's copy are both updated, so the same samples play
  // faster or slower.
  FFormat.BytesPerSecond = SampleRate * FFormat.BytesPerSample;
  WriteFormatToImage();
}

bool TWave::Play() const {
  if (FImage.empty() || FDataBytes <= 0 || !SoundOutputAvailable()) return false;
  InstallSoundReport();
  const std::u16string name = FFileName.empty() ? u"from memory" : FFileName;
  const uint16_t bits = FFormat.BitsPerSample;
  // Non-PCM data and PCM of other sizes, 24 bits for example, go to the decoder with a copy of the
  // whole image.
  if (FFormat.FormatTag != wfPCM || (bits != 8 && bits != 16 && bits != 32)) {
    Decoder().Submit({name, {}, std::make_shared<const std::vector<uint8_t>>(FImage)});
    return true;
  }
  auto sound = std::make_shared<TSoundData>();
  sound->Format = bits == 8 ? sfUnsigned8 : bits == 16 ? sfSigned16 : sfSigned32;
  sound->Channels = FFormat.Channels;
  sound->SampleRate = FFormat.SampleRate;
  // Only the sample bytes are copied; the header stays behind.
  sound->Bytes.assign(Data(), Data() + FDataBytes);
  // A sound still being decoded would cut this one off.
  Decoder().Cancel();
  switch (PlaySoundData(std::move(sound))) {
  case srPlaying:
    return true;
  case srRefused:
    Decoder().Report(name, u"unsupported channel count or sample rate");
    return false;
  // Covers any other result the player returns.
  default:
    return false;
  }
}

uint32_t WaveLength(const std::u16string& FileName) {
  if (!FileExistsEx(FileName)) return 0;
  TWave wave;
  // Set so that reading stops before the samples are loaded. A file that fails to open leaves the
  // reset wave, whose Length is 0.
  wave.WithoutData = true;
  wave.ReadFromFile(FileName);
  return wave.Length();
}

void PanGains(int32_t Position, int32_t Range, int32_t& Left, int32_t& Right) {
  if (Range <= 0) {
    Left = Right = 32768;
    return;
  }
  // Example: Position 25 in Range 100 gives Left 49152 and Right 16384. Positions outside the
  // range clamp: -10 gives Left 65536 and Right 0.
  Left = int32_t(std::clamp<int64_t>((int64_t(Range) - Position) * 65536 / Range, 0, 65536));
  Right = int32_t(std::clamp<int64_t>(int64_t(Position) * 65536 / Range, 0, 65536));
}

std::u16string WindowsSoundFile(const std::u16string& EventName) {
  const auto* const end = WindowsSoundNames + WindowsSoundCount;
  const auto* const it =
      std::find_if(WindowsSoundNames, end, [&](const char16_t* N) { return EventName == N; });
  // An unknown event name gives an empty result.
  if (it == end) return u"";
  const std::string name = ToUtf8(WindowsSoundThemeNames[it - WindowsSoundNames]);

  // The user's data folder first, then the system's, the order in which
  // desktops look up theme sounds; relative entries are ignored.
  std::vector<std::string> dirs;
  const auto env = [](const char* Name) {
    const char* v = std::getenv(Name);
    return std::string(v ? v : "");
  };
  std::string home = env("XDG_DATA_HOME");
  // Without XDG_DATA_HOME or HOME there is no user folder, and only the system list is searched.
  if (home.empty() && !env("HOME").empty()) home = env("HOME") + "/.local/share";
  std::string system = env("XDG_DATA_DIRS");
  if (system.empty()) system = "/usr/local/share:/usr/share";
  for (std::string_view list : {std::string_view(home), std::string_view(system)}) {
    // The <= comparison visits the empty element after a trailing colon; it is skipped along with
    // relative entries.
    for (size_t start = 0; start <= list.size();) {
      size_t colon = list.find(':', start);
      if (colon == std::string_view::npos) colon = list.size();
      std::string_view dir = list.substr(start, colon - start);
      while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
      if (!dir.empty() && dir[0] == '/') dirs.emplace_back(dir);
      start = colon + 1;
    }
  }
  std::vector<std::string> themes;
  if (!SoundThemeName.empty() && SoundThemeName != u"freedesktop")
    themes.push_back(ToUtf8(SoundThemeName));
  themes.push_back("freedesktop");
  // The theme is the outer loop, so each folder is tried for the set theme before "freedesktop" is
  // tried at all; the first existing file wins.
  for (const auto& theme : themes)
    for (const auto& dir : dirs)
      for (const char* ext : {".oga", ".ogg", ".wav"}) {
        std::u16string file = FromUtf8(dir + "/sounds/" + theme + "/stereo/" + name + ext);
        if (FileExistsEx(file)) return file;
      }
  return u"";
}

void PlayWindowsSound(int32_t Event) {
  // Out-of-range numbers are ignored without a log entry.
  if (Event >= 0 && Event < WindowsSoundCount) PlayWindowsSound(WindowsSoundNames[Event]);
}

void PlayWindowsSound(const std::u16string& EventName) {
  LogAdd(u"Play windows sound " + EventName + u".", mlDebug);
  const std::u16string file = WindowsSoundFile(EventName);
  // A missing theme file is only logged at debug level and is not reported as a failure.
  if (file.empty()) {
    LogAdd(u"No sound theme file for " + EventName + u".", mlDebug);
    return;
  }
  PlaySoundFile(file);
}

void PlaySoundFile(const std::u16string& FileName) {
  LogAdd(u"Play sound " + FileName + u".", mlDebug);
  // Logging comes before the empty check, so an empty name is still logged.
  if (FileName.empty() || !SoundOutputAvailable()) return;
  InstallSoundReport();
  const std::u16string full = FullDir(FileName);
  // Reports use the absolute name, while the decoder opens its SysPath form. Every file, plain PCM
  // wave included, goes through the decoder.
  Decoder().Submit({full, SysPath(full), nullptr});
}

void StopSound() {
  // Cancel comes first, so a decode finishing now either plays before StopSoundData stops it or is
  // dropped.
  Decoder().Cancel();
  StopSoundData();
}

bool SoundPending() {
  return Decoder().Busy() || SoundPlaying();
}

} // namespace lentiva
