#include "platform/uSoundFile.h"
#include "platform/uSharedLibrary.h"
#include "platform/uSystem.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lentiva {

namespace {

// libsndfile, loaded with the first sound it decodes.
struct TSndFile {
  decltype(&sf_open_fd) OpenFd = nullptr;
  decltype(&sf_open_virtual) OpenVirtual = nullptr;
  decltype(&sf_readf_short) ReadShort = nullptr;
  decltype(&sf_error) Error = nullptr;
  decltype(&sf_strerror) StrError = nullptr;
  decltype(&sf_close) Close = nullptr;
  std::string Problem; // why it cannot be used; empty when it can
};

const TSndFile& SndFile() {
  static const TSndFile api = [] {
    TSndFile a;
    TSharedLibrary library({"libsndfile.so.1"}, "the sound file library libsndfile");
    library.Resolve("sf_open_fd", a.OpenFd);
    library.Resolve("sf_open_virtual", a.OpenVirtual);
    library.Resolve("sf_readf_short", a.ReadShort);
    library.Resolve("sf_error", a.Error);
    library.Resolve("sf_strerror", a.StrError);
    library.Resolve("sf_close", a.Close);
    a.Problem = library.Problem();
    return a;
  }();
  return api;
}

struct TMemorySource {
  const unsigned char* Data;
  sf_count_t Size;
  sf_count_t Pos;
};

sf_count_t MemLength(void* User) {
  return static_cast<TMemorySource*>(User)->Size;
}

sf_count_t MemSeek(sf_count_t Offset, int Whence, void* User) {
  auto* m = static_cast<TMemorySource*>(User);
  const sf_count_t base = Whence == SEEK_CUR ? m->Pos : Whence == SEEK_END ? m->Size : 0;
  const sf_count_t to = base + Offset;
  if (to < 0 || to > m->Size) return -1;
  m->Pos = to;
  return to;
}

sf_count_t MemRead(void* Ptr, sf_count_t Count, void* User) {
  auto* m = static_cast<TMemorySource*>(User);
  const sf_count_t n = Count < m->Size - m->Pos ? Count : m->Size - m->Pos;
  if (n <= 0) return 0;
  std::memcpy(Ptr, m->Data + m->Pos, size_t(n));
  m->Pos += n;
  return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t MemTell(void* User) {
  return static_cast<TMemorySource*>(User)->Pos;
}

// Frames of MaxSoundSeconds at Rate, and what fits in MaxSoundBytes.
int64_t MaxFrames(const SF_INFO& Info) {
  const int64_t bytesPerFrame = int64_t(sizeof(short)) * Info.channels;
  return std::min<int64_t>(MaxSoundSeconds * Info.samplerate, MaxSoundBytes / bytesPerFrame);
}

const char* const TooLong = "the sound is longer than 30 seconds or larger than 16 MiB decoded";

// Reads every frame of an open file as 16-bit samples and closes it.
bool ReadAll(SNDFILE* File, const SF_INFO& Info, TSoundData& Sound, std::string& Error) {
  const TSndFile& sf = SndFile();
  Sound.Format = sfSigned16;
  Sound.Channels = uint16_t(Info.channels);
  Sound.SampleRate = uint32_t(Info.samplerate);
  Sound.Bytes.clear();
  bool ok = Info.channels > 0 && Info.channels <= 8 && Info.samplerate > 0;
  if (!ok) Error = "unsupported channel count or sample rate";
  const int64_t limit = ok ? MaxFrames(Info) : 0;
  // A header that owns up to a long sound is refused before any decoding
  // (one that does not know its length says so with the largest count).
  if (ok && Info.frames > limit && Info.frames != SF_COUNT_MAX) {
    Error = TooLong;
    ok = false;
  }
  // The frame count in a header may be a lie; read in pieces until the end.
  std::vector<short> piece(size_t(4096) * size_t(ok ? Info.channels : 1));
  int64_t frames = 0;
  while (ok) {
    const sf_count_t n = sf.ReadShort(File, piece.data(), 4096);
    if (n <= 0) break;
    frames += n;
    if (frames > limit) {
      Error = TooLong;
      ok = false;
      break;
    }
    const size_t bytes = size_t(n) * size_t(Info.channels) * sizeof(short);
    const size_t at = Sound.Bytes.size();
    Sound.Bytes.resize(at + bytes);
    std::memcpy(Sound.Bytes.data() + at, piece.data(), bytes);
  }
  if (ok && sf.Error(File) != SF_ERR_NO_ERROR) {
    Error = sf.StrError(File);
    ok = false;
  }
  if (!ok) {
    Sound.Bytes.clear();
    Sound.Bytes.shrink_to_fit();
  }
  sf.Close(File);
  return ok;
}

} // namespace

bool DecodeSoundFile(const std::string& Path, TSoundData& Sound, std::string& Error,
                     bool& Missing) {
  Missing = false;
  const TSndFile& sf = SndFile();
  if (!sf.Problem.empty()) {
    Error = sf.Problem;
    return false;
  }
  // Opened here rather than by name, so that the system's error is known;
  // without waiting, so that a named pipe is found out instead of blocking.
  const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    Missing = errno == ENOENT;
    Error = SystemErrorText(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Error = "not a regular file";
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SF_INFO info{};
  SNDFILE* file = sf.OpenFd(fd, SFM_READ, &info, SF_FALSE);
  bool ok = false;
  if (!file)
    Error = sf.StrError(nullptr);
  else
    ok = ReadAll(file, info, Sound, Error);
  close(fd);
  return ok;
}

bool DecodeSoundMemory(const void* Data, size_t Size, TSoundData& Sound, std::string& Error) {
  const TSndFile& sf = SndFile();
  if (!sf.Problem.empty()) {
    Error = sf.Problem;
    return false;
  }
  TMemorySource source{static_cast<const unsigned char*>(Data), sf_count_t(Size), 0};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  SNDFILE* file = sf.OpenVirtual(&io, SFM_READ, &info, &source);
  if (!file) {
    Error = sf.StrError(nullptr);
    return false;
  }
  return ReadAll(file, info, Sound, Error);
}

} // namespace lentiva
