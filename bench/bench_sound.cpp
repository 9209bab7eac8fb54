// Sound speed, measured in the same run against named peers:
// - reading a 10-minute stereo 16-bit wave (ReadFromFile) and panning it
//   (ConvertChannels) against a plain read() of the same file;
// - the latency of a sound event, from the PlaySoundEvent call to the audio
//   callback that takes its first samples (SDL's disk driver writing to
//   /dev/null), against the output's own callback period.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchMeasure.h"
#include "platform/uSoundPlayer.h"
#include "platform/uUnicode.h"
#include "sound/uSounds.h"

using namespace lentiva;
using Clock = std::chrono::steady_clock;

namespace {

// Measured results are added here, so the reads are not dropped as unused.
volatile int64_t Sink = 0;

void Row(const char* What, double Ours, const char* Unit, const char* Peer, double Theirs) {
  std::printf("%-40s %9.2f %s   %-34s %9.2f %s   ratio %6.2f\n", What, Ours, Unit, Peer, Theirs,
              Unit, Ours / Theirs);
}

// Uses TMPDIR when it is set and not empty. mkdtemp fills in the XXXXXX in place, and the program
// exits if that fails. The trailing slash lets file names be appended directly.
std::string TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/lentiva-bench-XXXXXX";
  if (!mkdtemp(t.data())) std::exit(1);
  return t + "/";
}

void ReadingAndConverting(const std::string& Folder) {
  // 600 seconds at 44100 frames per second is 26460000 frames. At 4 bytes per stereo 16-bit frame,
  // that is about 106 MB.
  const uint32_t frames = 44100 * 600;
  const std::u16string file = FromUtf8(Folder + "ten-minutes.wav");
  {
    TWave wave(2, 16, 44100);
    wave.SetSampleCount(frames);
    int16_t* s = reinterpret_cast<int16_t*>(wave.Data());
    // i * 7919 wrapped to 16 bits gives varying sample values rather than silence.
    for (uint64_t i = 0; i < uint64_t(frames) * 2; ++i) s[i] = int16_t(i * 7919);
    if (!wave.WriteToFile(file)) std::exit(1);
  }
  const double readOnly = bench::Measure([&] {
    TWave wave;
    wave.ReadFromFile(file);
    Sink = Sink + wave.DataBytes();
  });
  const double readConvert = bench::Measure([&] {
    TWave wave;
    wave.ReadFromFile(file);
    Sink = Sink + wave.ConvertChannels(2, 65536, 32768)->DataBytes();
  });
  const std::string path = ToUtf8(file);
  const double plain = bench::Measure([&] {
    // The buffer holds 4 bytes per frame plus 44 for the header. The allocation is timed as part
    // of the plain read.
    std::vector<char> buffer(size_t(frames) * 4 + 44);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    // Reads until read returns 0 at the end of the file or -1 on error.
    for (ssize_t n; (n = read(fd, buffer.data() + got, buffer.size() - got)) > 0;) got += size_t(n);
    close(fd);
    Sink = Sink + int64_t(got);
  });
  Row("ReadFromFile, 10 min stereo 16-bit", readOnly * 1e3, "ms", "read() of the file",
      plain * 1e3);
  Row("ReadFromFile + ConvertChannels", readConvert * 1e3, "ms", "read() of the file", plain * 1e3);
  unlink(path.c_str());
}

void EventLatency(const std::string& Folder) {
  // Set before the first event opens the output. The disk driver writes samples to /dev/null, so
  // no sound device is needed.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  TWave click(1, 16, 44100);
  click.SetSampleCount(441);
  int16_t* s = reinterpret_cast<int16_t*>(click.Data());
  // Produces a square wave of 20 samples high and 20 low. 441 samples is 10 ms at 44100 Hz.
  for (int i = 0; i < 441; ++i) s[i] = int16_t(i % 40 < 20 ? 8000 : -8000);
  const std::u16string file = FromUtf8(Folder + "click.wav");
  if (!click.WriteToFile(file)) std::exit(1);
  const int32_t event = RegisterSounds({u"Click"}, false);
  SoundState.Sounds[size_t(event)].FileName = file;

  std::atomic<int64_t> started{0};
  // The hook runs in the audio callback and stamps the time, which is why started is atomic.
  SetSoundStartHook([&] { started = Clock::now().time_since_epoch().count(); });
  const auto playOnce = [&] {
    started = 0;
    const auto t0 = Clock::now();
    PlaySoundEvent(event, 0, 100);
    while (started == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    return double(started - t0.time_since_epoch().count()) / 1e6;
  };
  // The first event is kept apart, because its time includes opening the output.
  const double first = playOnce();
  std::vector<double> ms;
  for (int i = 0; i < 40; ++i) {
    // Calls fall at every point of the callback period.
    std::this_thread::sleep_for(std::chrono::microseconds(3000 + 997 * i % 9000));
    ms.push_back(playOnce());
  }
  // After sorting, ms[20] is the median of the 40 values and back() is the worst.
  std::sort(ms.begin(), ms.end());
  // Callback period in milliseconds: frames times 1000 divided by frames per second.
  const double period = SoundOutputFrames * 1000.0 / SoundOutputRate;
  Row("event to first callback, median", ms[ms.size() / 2], "ms", "output callback period", period);
  Row("event to first callback, worst of 40", ms.back(), "ms", "output callback period", period);
  Row("first event (opens the output)", first, "ms", "output callback period", period);
  SetSoundStartHook(nullptr);
  FreeSounds();
  unlink(ToUtf8(file).c_str());
}

} // namespace

int main() {
  const std::string folder = TempFolder();
  ReadingAndConverting(folder);
  EventLatency(folder);
  // rmdir removes only an empty folder; both wave files were unlinked before this point.
  rmdir(folder.c_str());
  return 0;
}
