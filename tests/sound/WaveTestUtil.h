#pragma once
// Hand-made wave files for the sound tests: little-endian fields, chunks with
// their pad byte, and a RIFF header whose size can be made wrong on purpose.
#include <cstdint>
#include <string>

namespace lentiva::test {

inline std::string Le16(uint16_t V) {
  return {char(V & 0xff), char(V >> 8)};
}

inline std::string Le32(uint32_t V) {
  return Le16(uint16_t(V & 0xffff)) + Le16(uint16_t(V >> 16));
}

// A chunk: identifier, size, body and the pad byte of an odd body. Size
// overrides the stored size (to make one lie about its body).
inline std::string Chunk(const std::string& Id, const std::string& Body, int64_t Size = -1) {
  std::string c = Id + Le32(uint32_t(Size < 0 ? Body.size() : uint64_t(Size))) + Body;
  if (Body.size() % 2) c += '\0';
  return c;
}

inline std::string FmtChunk(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t Bits) {
  const uint16_t frame = uint16_t((Channels * Bits + 7) / 8);
  return Chunk("fmt ", Le16(Tag) + Le16(Channels) + Le32(Rate) + Le32(Rate * frame) + Le16(frame) +
                           Le16(Bits));
}

// "RIFF", the size (file size - 8 unless given), "WAVE" and the chunks.
inline std::string Riff(const std::string& Chunks, int64_t BytesFollowing = -1) {
  const uint32_t following =
      uint32_t(BytesFollowing < 0 ? Chunks.size() + 4 : uint64_t(BytesFollowing));
  return "RIFF" + Le32(following) + "WAVE" + Chunks;
}

inline std::string Samples16(std::initializer_list<int16_t> Values) {
  std::string s;
  for (int16_t v : Values) s += Le16(uint16_t(v));
  return s;
}

// A canonical 16-bit PCM file of these samples.
inline std::string Pcm16File(uint16_t Channels, uint32_t Rate, const std::string& Data) {
  return Riff(FmtChunk(1, Channels, Rate, 16) + Chunk("data", Data));
}

} // namespace lentiva::test
