#include "platform/uSoundPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/uSharedLibrary.h"

namespace lentiva {

namespace {

// SDL2, loaded when the output is first opened.
struct TSdl {
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&SDL_TLSCleanup) TLSCleanup = nullptr;
  decltype(&SDL_NewAudioStream) NewAudioStream = nullptr;
  decltype(&SDL_FreeAudioStream) FreeAudioStream = nullptr;
  decltype(&SDL_AudioStreamPut) AudioStreamPut = nullptr;
  decltype(&SDL_AudioStreamGet) AudioStreamGet = nullptr;
  decltype(&SDL_AudioStreamFlush) AudioStreamFlush = nullptr;
  std::string Problem; // why it cannot be used; empty when it can
};

const TSdl& Sdl() {
  static const TSdl api = [] {
    TSdl a;
    TSharedLibrary library({"libSDL2-2.0.so.0"}, "the audio library SDL2");
    library.Resolve("SDL_SetHint", a.SetHint);
    library.Resolve("SDL_InitSubSystem", a.InitSubSystem);
    library.Resolve("SDL_QuitSubSystem", a.QuitSubSystem);
    library.Resolve("SDL_GetError", a.GetError);
    library.Resolve("SDL_OpenAudioDevice", a.OpenAudioDevice);
    library.Resolve("SDL_PauseAudioDevice", a.PauseAudioDevice);
    library.Resolve("SDL_CloseAudioDevice", a.CloseAudioDevice);
    library.Resolve("SDL_TLSCleanup", a.TLSCleanup);
    library.Resolve("SDL_NewAudioStream", a.NewAudioStream);
    library.Resolve("SDL_FreeAudioStream", a.FreeAudioStream);
    library.Resolve("SDL_AudioStreamPut", a.AudioStreamPut);
    library.Resolve("SDL_AudioStreamGet", a.AudioStreamGet);
    library.Resolve("SDL_AudioStreamFlush", a.AudioStreamFlush);
    a.Problem = library.Problem();
    return a;
  }();
  return api;
}

enum TOutputState : uint8_t { osClosed, osOpening, osOpen, osFailed };

using TClock = std::chrono::steady_clock;

// Source frames handed to the converter per step of the audio callback.
constexpr size_t FeedFrames = 4096;

SDL_AudioFormat SdlFormat(TSampleFormat Format) {
  switch (Format) {
  case sfUnsigned8:
    return AUDIO_U8;
  case sfSigned16:
    return AUDIO_S16LSB;
  case sfSigned32:
    return AUDIO_S32LSB;
  default:
    return AUDIO_F32LSB;
  }
}

size_t BytesPerValue(TSampleFormat Format) {
  return Format == sfUnsigned8 ? 1 : Format == sfSigned16 ? 2 : 4;
}

// One process-wide player. It is never destroyed: the audio thread may still
// run while the program's statics go away at exit.
class TSdlPlayer {
public:
  TSoundResult Play(PSoundData Sound) {
    if (!Sound || Sound->Channels < 1 || Sound->Channels > 8 || Sound->SampleRate < 1 ||
        Sound->SampleRate > MaxSoundRate)
      return srRefused;
    std::lock_guard<std::mutex> g(FLock);
    if (FState == osFailed) return srNoOutput;
    ClearCurrent();
    if (Sound->Bytes.size() < FrameBytes(*Sound)) return srPlaying; // nothing to hear
    FCurrent = std::move(Sound);
    if (FState == osOpen) {
      StartCurrent();
    } else if (FState == osClosed) {
      // The thread of an output closed for silence has nothing left to do
      // under the lock once it says so; it is done with in a moment.
      if (FDeviceThread.joinable()) FDeviceThread.join();
      FState = osOpening;
      FDeviceThread = std::thread([this] { RunDevice(); });
    }
    // Opening, or closing after silence: the device thread opens the output
    // (again) for the sound that waits.
    return srPlaying;
  }

  void Stop() {
    std::lock_guard<std::mutex> g(FLock);
    ClearCurrent();
  }

  bool Playing() {
    std::lock_guard<std::mutex> g(FLock);
    return FCurrent != nullptr;
  }

  bool Available() {
    std::lock_guard<std::mutex> g(FLock);
    return FState != osFailed;
  }

  bool Open() {
    std::lock_guard<std::mutex> g(FLock);
    return FDevice != 0;
  }

  void Close() {
    {
      std::lock_guard<std::mutex> g(FLock);
      ClearCurrent();
      FCloseRequested = true;
    }
    FWake.notify_all();
    if (FDeviceThread.joinable()) FDeviceThread.join();
    std::lock_guard<std::mutex> g(FLock);
    FCloseRequested = false;
    FState = osClosed;
  }

  void SetIdleClose(int64_t Milliseconds) {
    {
      std::lock_guard<std::mutex> g(FLock);
      FIdleClose = std::chrono::milliseconds(std::max<int64_t>(Milliseconds, 0));
    }
    FWake.notify_all();
  }

  void SetFailureHook(std::function<void(const std::string&)> Hook) {
    std::lock_guard<std::mutex> g(FLock);
    FFailureHook = std::move(Hook);
  }

  void SetStartHook(std::function<void()> Hook) {
    std::lock_guard<std::mutex> g(FLock);
    FStartHook = std::move(Hook);
  }

private:
  std::mutex FLock;
  std::condition_variable FWake;
  TOutputState FState = osClosed;
  // Opens the output, keeps it while sounds come and closes it after
  // FIdleClose without one; it ends once the output is closed.
  std::thread FDeviceThread;
  bool FCloseRequested = false;
  TClock::duration FIdleClose = std::chrono::milliseconds(SoundOutputIdleClose);
  TClock::time_point FLastSound;
  SDL_AudioDeviceID FDevice = 0;
  SDL_AudioSpec FSpec{};
  std::function<void(const std::string&)> FFailureHook;
  std::function<void()> FStartHook;
  // The sound playing (or waiting for the output) and its conversion.
  PSoundData FCurrent;
  SDL_AudioStream* FStream = nullptr;
  size_t FFed = 0; // source bytes handed to the stream
  bool FFlushed = false;
  bool FStarted = false;

  static size_t FrameBytes(const TSoundData& Sound) {
    return BytesPerValue(Sound.Format) * Sound.Channels;
  }

  // Under FLock. The silence before closing counts from here.
  void ClearCurrent() {
    if (FStream) Sdl().FreeAudioStream(FStream);
    FStream = nullptr;
    if (FCurrent) FLastSound = TClock::now();
    FCurrent.reset();
    FWake.notify_all();
  }

  // Under FLock, with the output open.
  void StartCurrent() {
    FStream =
        Sdl().NewAudioStream(SdlFormat(FCurrent->Format), uint8_t(FCurrent->Channels),
                             int(FCurrent->SampleRate), FSpec.format, FSpec.channels, FSpec.freq);
    if (!FStream) {
      FCurrent.reset();
      return;
    }
    FFed = 0;
    FFlushed = false;
    FStarted = false;
  }

  // The device thread: opens, keeps, closes, and opens once more when a
  // sound came while the output was closing.
  void RunDevice() {
    const TSdl& sdl = Sdl();
    for (;;) {
      std::string reason;
      const SDL_AudioDeviceID device = OpenDevice(reason);
      if (!device) {
        // Told before the failure shows, so the report is there for whoever
        // sees the output unavailable.
        std::function<void(const std::string&)> report;
        {
          std::lock_guard<std::mutex> g(FLock);
          report = FFailureHook;
        }
        if (report) report(reason.empty() ? std::string("no audio driver") : reason);
        std::lock_guard<std::mutex> g(FLock);
        FState = osFailed;
        FCurrent.reset();
        break;
      }
      {
        std::unique_lock<std::mutex> l(FLock);
        FDevice = device;
        FState = osOpen;
        FLastSound = TClock::now();
        if (FCurrent) StartCurrent();
        l.unlock();
        sdl.PauseAudioDevice(device, 0);
        l.lock();
        // An output left open streams silence for ever, keeping the sound
        // server (and a laptop's audio hardware) awake.
        while (!FCloseRequested && (FCurrent || TClock::now() - FLastSound < FIdleClose)) {
          if (FCurrent)
            FWake.wait(l);
          else
            FWake.wait_until(l, FLastSound + FIdleClose);
        }
        FState = osOpening; // a sound asked for now waits for the next opening
        FDevice = 0;
        if (FStream) Sdl().FreeAudioStream(FStream);
        FStream = nullptr;
      }
      // Closing waits for the audio thread, which takes FLock in its callback.
      sdl.CloseAudioDevice(device);
      sdl.QuitSubSystem(SDL_INIT_AUDIO);
      std::lock_guard<std::mutex> g(FLock);
      if (FCurrent && !FCloseRequested) continue;
      FCurrent.reset();
      FState = osClosed;
      break;
    }
    // SDL keeps data (its error text) per thread; this thread is not SDL's.
    if (sdl.Problem.empty()) sdl.TLSCleanup();
  }

  // 0 with the reason when the output cannot be opened.
  SDL_AudioDeviceID OpenDevice(std::string& Reason) {
    const TSdl& sdl = Sdl();
    if (!sdl.Problem.empty()) {
      Reason = sdl.Problem;
      return 0;
    }
    // The program handles SIGINT and SIGTERM itself.
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Reason = sdl.GetError();
      return 0;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = SoundOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = SoundOutputFrames;
    want.callback = [](void* Player, Uint8* Stream, int Len) {
      static_cast<TSdlPlayer*>(Player)->Fill(Stream, Len);
    };
    want.userdata = this;
    const SDL_AudioDeviceID device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
      Reason = sdl.GetError();
      sdl.QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    std::lock_guard<std::mutex> g(FLock);
    FSpec = have;
    return device;
  }

  // The audio thread's callback: the current sound, converted, then silence.
  void Fill(Uint8* Out, int Len) {
    std::lock_guard<std::mutex> g(FLock);
    std::memset(Out, FSpec.silence, size_t(Len));
    if (!FStream) return;
    int got = 0;
    while (got < Len) {
      const int n = Sdl().AudioStreamGet(FStream, Out + got, Len - got);
      if (n > 0) {
        got += n;
        continue;
      }
      if (n < 0) break;
      const size_t size = FCurrent->Bytes.size() - FCurrent->Bytes.size() % FrameBytes(*FCurrent);
      if (FFed < size) {
        const size_t piece = std::min(size - FFed, FeedFrames * FrameBytes(*FCurrent));
        if (Sdl().AudioStreamPut(FStream, FCurrent->Bytes.data() + FFed, int(piece)) < 0) break;
        FFed += piece;
      } else if (!FFlushed) {
        Sdl().AudioStreamFlush(FStream);
        FFlushed = true;
      } else {
        break;
      }
    }
    if (got > 0 && !FStarted) {
      FStarted = true;
      if (FStartHook) FStartHook();
    }
    if (got < Len) ClearCurrent(); // drained, or the converter failed
  }
};

TSdlPlayer& Player() {
  static TSdlPlayer* player = new TSdlPlayer;
  return *player;
}

} // namespace

TSoundResult PlaySoundData(PSoundData Sound) {
  return Player().Play(std::move(Sound));
}

void StopSoundData() {
  Player().Stop();
}

bool SoundPlaying() {
  return Player().Playing();
}

bool SoundOutputAvailable() {
  return Player().Available();
}

void CloseSoundOutput() {
  Player().Close();
}

bool SoundOutputOpen() {
  return Player().Open();
}

void SetSoundOutputIdleClose(int64_t Milliseconds) {
  Player().SetIdleClose(Milliseconds);
}

void SetSoundFailureHook(std::function<void(const std::string& Reason)> Hook) {
  Player().SetFailureHook(std::move(Hook));
}

void SetSoundStartHook(std::function<void()> Hook) {
  Player().SetStartHook(std::move(Hook));
}

} // namespace lentiva
