#pragma once
// The system's sound player: plays one sound at a time from memory,
// asynchronously, and can stop it. A new sound cuts off the one playing.
//
// The output (SDL2 audio, whose library is loaded then too) is opened on
// first use on a thread of its own, so a caller never waits for the audio
// system; a sound asked for meanwhile starts as soon as the output is open.
// It is closed again after SoundOutputIdleClose milliseconds without a
// sound, instead of streaming silence for as long as the program runs, and
// opened afresh by the next sound.
// Having no output at all (a server, a container, a system without SDL2) is
// normal: the first failure is told once through the failure hook and every
// later sound is skipped until CloseSoundOutput.
//
// SDL_AUDIODRIVER chooses the driver; its "disk" driver writes what would be
// heard to SDL_DISKAUDIOFILE, which the tests read back. The output runs at
// SoundOutputRate Hz, 16-bit stereo.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lentiva {

enum TSampleFormat : uint8_t { sfUnsigned8, sfSigned16, sfSigned32, sfFloat32 };

// Interleaved little-endian frames, left channel first.
struct TSoundData {
  TSampleFormat Format = sfSigned16;
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  std::vector<uint8_t> Bytes;
};
using PSoundData = std::shared_ptr<const TSoundData>;

constexpr int SoundOutputRate = 44100;
// Frames the output asks for per callback (about 12 ms).
constexpr int SoundOutputFrames = 512;
// The output takes sounds of 1 to 8 channels at up to this rate.
constexpr uint32_t MaxSoundRate = 768000;
// Milliseconds of silence after which the output is closed.
constexpr int64_t SoundOutputIdleClose = 3000;

enum TSoundResult : uint8_t {
  srPlaying,  // started, or starts when the output has opened
  srNoOutput, // there is no output; nothing happens
  srRefused   // the sound's format cannot be played
};

TSoundResult PlaySoundData(PSoundData Sound);
void StopSoundData();
// A sound is being played or waits for the output.
bool SoundPlaying();
// False once opening the output has failed, until CloseSoundOutput.
bool SoundOutputAvailable();
// Stops, closes the output and forgets a failure; the next sound opens it again.
void CloseSoundOutput();
// The output is open now.
bool SoundOutputOpen();
// Changes the silence after which the output closes (tests).
void SetSoundOutputIdleClose(int64_t Milliseconds);

// Told once, on the opening thread, why the output could not be opened.
void SetSoundFailureHook(std::function<void(const std::string& Reason)> Hook);
// Told on the audio thread when the first samples of a sound go out.
void SetSoundStartHook(std::function<void()> Hook);

} // namespace lentiva
