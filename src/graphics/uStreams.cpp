/*
 * An in-memory byte stream whose reads stop at the end and whose writes overwrite and then extend;
 * the file helpers move whole files through it.
 */
#include "graphics/uStreams.h"

#include <cstring>

#include "framework/uFiles.h"

namespace lentiva {

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
  // At the end a read returns 0.
  const size_t n = Count < Remaining() ? Count : Remaining();
  if (n > 0) std::memcpy(Buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

void TMemoryStream::Write(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  // SetPosition keeps the position within the data, so growing leaves no gap.
  if (FPosition + Count > FData.size()) FData.resize(FPosition + Count);
  std::memcpy(FData.data() + FPosition, Buffer, Count);
  FPosition += Count;
}

bool ReadStreamFromFile(const std::u16string& FileName, TMemoryStream& Stream) {
  std::string buffer;
  const bool result = ReadBufferFromFile(FileName, buffer);
  // Only a non-empty read replaces the stream, which then starts at position 0.
  if (!buffer.empty()) Stream = TMemoryStream(std::vector<uint8_t>(buffer.begin(), buffer.end()));
  return result;
}

bool WriteStreamToFile(const std::u16string& FileName, const TMemoryStream& Stream) {
  return WriteBufferToFile(FileName, Stream.Memory(), Stream.Size());
}

} // namespace lentiva
