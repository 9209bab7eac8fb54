#pragma once
// Decoding of the sound files the program does not decode itself (ADPCM
// waves, the desktop's Ogg/Vorbis theme sounds, any format libsndfile reads)
// into 16-bit frames for the sound player. libsndfile is loaded with the
// first file decoded; where it is missing, every decoding fails with the
// reason why.
#include <string>

#include "platform/uSoundPlayer.h"

namespace lentiva {

// A sound longer than MaxSoundSeconds, or whose decoded samples take more
// than MaxSoundBytes, is refused: a small file can stand for hours of audio
// (or claim to), and decoding it all would hold the caller and its memory.
constexpr int64_t MaxSoundSeconds = 30;
constexpr int64_t MaxSoundBytes = 16 * 1024 * 1024;

// False with the reason in Error when the file cannot be opened or decoded;
// Missing tells that it does not exist. Only a regular file is opened: a
// named pipe or a device never holds a sound, and opening one could wait for
// ever.
bool DecodeSoundFile(const std::string& Path, TSoundData& Sound, std::string& Error, bool& Missing);
// The same for a whole file image in memory.
bool DecodeSoundMemory(const void* Data, size_t Size, TSoundData& Sound, std::string& Error);

} // namespace lentiva
