#pragma once
// A growable in-memory byte stream and the pair that moves a whole file into
// or out of one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

class TMemoryStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {}

  size_t Size() const { return FData.size(); }
  size_t Position() const { return FPosition; }
  void SetPosition(size_t Position) {
    FPosition = Position < FData.size() ? Position : FData.size();
  }
  size_t Remaining() const { return FData.size() - FPosition; }
  // Reads up to Count bytes from the position; returns how many were read.
  size_t Read(void* Buffer, size_t Count);
  // Writes at the position, growing the stream as needed.
  void Write(const void* Buffer, size_t Count);
  void Clear() {
    FData.clear();
    FPosition = 0;
  }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }

private:
  std::vector<uint8_t> FData;
  size_t FPosition = 0;
};

// The whole file into the stream, which is rewound; false when the file could
// not be read (the stream then stays as it was).
bool ReadStreamFromFile(const std::u16string& FileName, TMemoryStream& Stream);
// The stream's whole content replaces the file; false when it could not be written.
bool WriteStreamToFile(const std::u16string& FileName, const TMemoryStream& Stream);

} // namespace lentiva
