/*
 * Implements TMemoryStream's positioned read and write over its byte vector and loads or saves a
 * whole stream through POSIX file calls. File names arrive as UTF-16 and are converted to UTF-8
 * paths.
 */
#include "components/uStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/uUnicode.h"

namespace lentiva {

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
  // Reads stop at the end of the data, so a read there returns 0.
  const size_t n = Count < Remaining() ? Count : Remaining();
  if (n > 0) std::memcpy(Buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

void TMemoryStream::Write(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  // Writing past the end grows the vector; bytes before the position are overwritten in place.
  if (FPosition + Count > FData.size()) FData.resize(FPosition + Count);
  std::memcpy(FData.data() + FPosition, Buffer, Count);
  FPosition += Count;
}

namespace {

bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t chunk[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal is retried, not treated as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // 0 means end of file. An error also stops the loop, and the bytes read so far stay in Bytes.
    if (n <= 0) break;
    Bytes.insert(Bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return ok;
}

bool WriteWholeFile(const std::string& Path, const uint8_t* Data, size_t Count) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  // write may take only part of the buffer, so this loops until Count reaches 0.
  while (Count > 0) {
    const ssize_t n = ::write(fd, Data, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    Data += n;
    Count -= size_t(n);
  }
  // A failed close also counts as a failed write.
  return ::close(fd) == 0 && ok;
}

} // namespace

bool ReadStreamFromFile(const std::u16string& FileName, TMemoryStream& Stream) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(ToUtf8(FileName), bytes)) return false;
  // An empty file leaves Stream as it was, yet still reports success.
  if (!bytes.empty()) Stream = TMemoryStream(std::move(bytes));
  return true;
}

bool WriteStreamToFile(const std::u16string& FileName, const TMemoryStream& Stream) {
  return WriteWholeFile(ToUtf8(FileName), Stream.Memory(), Stream.Size());
}

} // namespace lentiva
