// Arbitrary bytes as a wave file: reading, measuring and converting must give
// a wave or a reported error, never a crash, a hang, a stray read or memory
// out of proportion to the file (a 100-byte file may claim 4 GB of data).
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "framework/uMsg.h"
#include "platform/uUnicode.h"
#include "sound/uWave.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The reader takes a file name; an in-memory file keeps the disk out of it.
  static const int fd = memfd_create("fuzz_wave", 0);
  static const std::u16string name = FromUtf8("/proc/self/fd/" + std::to_string(fd));
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, Data, Size, 0) != ssize_t(Size)) return 0;

  TWave wave;
  wave.ReadFromFile(name);
  // A-law doubles the data; nothing else may grow beyond the file.
  if (wave.Image().size() > 44 + 2 * Size) __builtin_trap();
  if (wave.Image().size() != (wave.Image().empty() ? 0 : wave.PreDataSize() + wave.DataBytes()))
    __builtin_trap();
  int64_t sum = 0;
  for (uint32_t i = 0; i < wave.SampleCount() && i < 4096; ++i) sum += wave.Sample(i, 0);
  uint64_t bit = 0;
  for (int i = 0; i < 64; ++i) sum += wave.GetSample(4, bit);
  auto stereo = wave.ConvertChannels(2, 40000, 20000);
  auto mono = stereo->ConvertChannels(1, 65536, 65536);
  auto narrow = wave.ConvertBitsPerSample(8);
  if (sum == 42 && mono->SampleCount() != stereo->SampleCount()) __builtin_trap();

  TWave headers;
  headers.WithoutData = true;
  headers.ReadFromFile(name);
  // A sound refused as too long reads as empty, while its headers still tell
  // its length (the sounds list shows it).
  if (!headers.Image().empty() || (headers.Length() != wave.Length() && wave.Length() != 0))
    __builtin_trap();

  ClearMessageHistory();
  return 0;
}
