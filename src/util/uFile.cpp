/*
 * Reads and writes one file at a time through TFile, with charset detection from byte-order marks
 * and an IOErrorRetry loop around failing system calls. Open resets the state and picks the path:
 * under protection, for rewrite and read-and-write, a "~"-prefixed copy beside the target.
 * OpenHandle then opens and locks that path. Close flushes and closes, then renames a protected
 * copy over the target unless a write failed or the close was forced. Line I/O goes through a
 * buffer window (FBufStart..FBufEnd in FBuffer); BlockRead and BlockWrite use pread and pwrite
 * directly after saving a pending window. Positions and sizes count from FFileBegin, the end of a
 * detected mark.
 */
#include "util/uFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/uUnicode.h"
#include "util/uFileSystem.h"
#include "util/uIOText.h"
#include "util/uLogger.h"
#include "util/uMessages.h"

namespace lentiva {

const char16_t* const FileModeNames[4] = {u"Read Only", u"Rewrite", u"Append", u"Read And Write"};

const char16_t* const FileCharsetNames[FileCharsetCount] = {
    u"Ansi",  u"UTF8",  u"UTF16BE", u"UTF16LE",   u"UTF32BE", u"UTF32LE", u"UTF7a",  u"UTF7b",
    u"UTF7c", u"UTF7d", u"UTF1",    u"UTFEBCDIC", u"SCSU",    u"BOCU1",   u"BOCU1b", u"GB18030"};

// Transfer updates these after each transfer that met no error, short ones included.
TFileStatistics FileStatistics;

namespace {

void LogDebug(const std::u16string& Text) {
  if (IsLogged(mlDebug)) LogAdd(Text, mlDebug);
}

// Keeps the trailing slash, so /d/a.txt gives /d/ and a bare name gives ./, ready for a file name
// to be appended.
std::string FolderOf(const std::string& Path) {
  const auto slash = Path.rfind('/');
  return slash == std::string::npos ? std::string("./") : Path.substr(0, slash + 1);
}

// Makes a rename durable: the folder's entry is on disk once this returns.
void SyncFolder(const std::string& Folder) {
  // An open that fails leaves the folder unsynced and is not reported.
  const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The statistics stop at the largest value instead of wrapping round.
template <class T> void AddCounted(std::atomic<T>& Counter, T Amount) {
  // A failed compare-exchange reloads now, so the sum is recomputed from the latest value; a
  // 32-bit count at its maximum less 2, plus 5, ends at the maximum.
  T now = Counter.load(std::memory_order_relaxed), sum;
  do {
    if (__builtin_add_overflow(now, Amount, &sum)) sum = std::numeric_limits<T>::max();
  } while (!Counter.compare_exchange_weak(now, sum, std::memory_order_relaxed));
}

std::u16string LockedText() {
  return ErrorCodeText(EWOULDBLOCK) + u" (the file is in use by another program)";
}

} // namespace

// Byte 2i is the low half and byte 2i+1 the high half of unit i; three bytes give one unit.
std::u16string FromUtf16LE(const std::string& Bytes) {
  std::u16string text(Bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = char16_t(uint8_t(Bytes[2 * i]) | uint8_t(Bytes[2 * i + 1]) << 8);
  return text;
}

TFileCharset CharsetOfMark(std::string_view Head, TFileCharset Default, int& MarkLength) {
  // Bytes missing from a short file count as blanks, which begin no mark.
  char head[4] = {' ', ' ', ' ', ' '};
  std::memcpy(head, Head.data(), std::min<size_t>(4, Head.size()));
  // Starts after fcAnsi, whose empty mark would match every head; memcmp compares only as many
  // bytes as the mark has.
  for (int c = fcUTF8; c < FileCharsetCount; ++c) {
    const std::string_view mark = ByteOrderMarks[c];
    if (std::memcmp(head, mark.data(), mark.size()) == 0) {
      MarkLength = int(mark.size());
      return TFileCharset(c);
    }
  }
  MarkLength = 0;
  return Default;
}

bool DecodeText(std::string_view Bytes, TFileCharset Charset, std::u16string& Text) {
  // Cleared first, so each false result leaves Text empty.
  Text.clear();
  switch (Charset) {
  case fcAnsi:
    Text = FromAnsi(Bytes);
    return true;
  case fcUTF8:
    if (!IsValidUtf8(Bytes)) return false;
    Text = FromUtf8(Bytes);
    return true;
  case fcUTF16LE:
    Text = FromUtf16LE(std::string(Bytes));
    return true;
  default:
    return false;
  }
}

TFile::TFile() = default;

TFile::~TFile() {
  if (Opened()) {
    Warning(u"Forcing close of file %1.", {FFileName});
    // No change of date, and forced, so a protected target stays as it was.
    Close(false, true);
  }
}

bool TFile::Protected() const {
  // fmAppend and fmReadOnly never use a temporary copy, whatever FProtection says.
  return FProtection && (FMode == fmRewrite || FMode == fmReadAndWrite);
}

bool TFile::Open(const std::u16string& FileName, TFileMode Mode, uint32_t Flags) {
  if (Opened()) {
    Warning(u"Forcing close file %1.", {FileName});
    // A normal close, so a protected save of the previous file still lands before the state is
    // reset below.
    Close(true, false);
  }
  FFileName = FileName;
  FFilePos = 0;
  FMode = Mode;
  FBuffer.clear();
  FBufStart = FBufEnd = -1;
  FBufferSize = DefaultBufferSize;
  FNeedSaveBuffer = false;
  FFileBegin = 0;
  FFileSize = 0;
  FWriteFailed = false;

  const std::u16string full = FullDir(FileName);
  if (Protected()) {
    // The copy is written beside the target so that the final rename stays
    // on one file system and replaces the target in one step. A link is
    // followed, so that the file it points to is saved, not replaced by a copy.
    FTargetPath = SysPath(full);
    struct stat st;
    if (FFollowLinks && lstat(FTargetPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = realpath(FTargetPath.c_str(), nullptr)) {
        FTargetPath = real;
        free(real);
      }
    }
    const std::string folder = FolderOf(FTargetPath);
    // /d/a.txt is written as /d/~a.txt.
    FTempFileName = FromUtf8(folder + "~" + FTargetPath.substr(folder.size()));
    const std::string temp = SysPath(FTempFileName);
    // A leftover copy is removed so the exclusive create in OpenHandle can succeed.
    unlink(temp.c_str());
    // Read-and-write starts from the target's content, copied when the target exists, and a failed
    // copy fails the open; a rewrite starts empty.
    if (Mode == fmReadAndWrite && access(FTargetPath.c_str(), F_OK) == 0 &&
        !CopyFileRetry(FromUtf8(FTargetPath), FTempFileName, false))
      return false;
  } else {
    FTargetPath.clear();
    FTempFileName = full;
  }
  LogDebug(u"Opening for " + std::u16string(FileModeNames[Mode]) + u" " + FTempFileName);
  if (!OpenHandle(Flags)) return false;

  struct stat st;
  FFileSize = fstat(FHandle, &st) == 0 ? st.st_size : 0;
  FFileBegin = 0;
  const bool noMark = Flags & NoByteOrderMark;
  switch (Mode) {
  case fmRewrite:
    // Truncates at position 0; on failure the forced close leaves a protected target untouched.
    if (!Truncate()) {
      Close(false, true);
      return false;
    }
    if (!noMark) WriteByteOrderMark();
    break;
  case fmAppend:
    // A non-empty file is appended to without checking or writing a mark; FFileBegin stays 0, so
    // any mark counts in the positions.
    if (FFileSize > 0)
      SeekEnd();
    else if (!noMark)
      WriteByteOrderMark();
    break;
  default:
    // Read-only and read-and-write: FCharset comes from the mark or FDefaultCharset.
    if (!noMark && !(Flags & FILE_FLAG_NO_BUFFERING)) DetectCharset();
  }
  return true;
}

bool TFile::OpenHandle(uint32_t Flags) {
  const std::string path = SysPath(FTempFileName);
  // fmAppend and fmReadAndWrite create a missing file just as fmRewrite does.
  int oflags = O_CLOEXEC | (FMode == fmReadOnly ? O_RDONLY : O_RDWR | O_CREAT);
  // The temporary copy of a protected rewrite is always a new file, never one
  // that someone placed there (or a link to elsewhere).
  if (Protected() && FMode == fmRewrite) oflags |= O_EXCL | O_NOFOLLOW;
  // Opening a named pipe waits for a writer; without waiting it is found out.
  const bool regularOnly = Flags & RegularFileOnly;
  if (regularOnly) oflags |= O_NONBLOCK | O_NOCTTY;
  for (;;) {
    const int fd = open(path.c_str(), oflags, 0666);
    if (fd < 0) {
      const int err = errno;
      // Another attempt opens anew whenever IOErrorRetry returns true.
      if (IOErrorRetry(FTempFileName, err)) continue;
      return false;
    }
    if (regularOnly) {
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        IOError(FTempFileName, u"Not a regular file (a folder, a device or a named pipe)");
        return false;
      }
      // Blocking is restored once the type is checked, so later reads and writes wait as usual.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // Writers share the file for reading only: a second writer (another
    // program or another open here) is refused while the lock is held.
    if (FMode != fmReadOnly && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      // The descriptor is closed first, so each retry opens and locks anew.
      if (IOErrorRetry(FTempFileName, LockedText())) continue;
      return false;
    }
    FHandle = fd;
    break;
  }
  if (Flags & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (!FTargetPath.empty()) {
    // The saved file keeps the permissions of the one it replaces (a link
    // that is replaced has none to give).
    struct stat st;
    // With FFollowLinks off, lstat of a link is not a regular file, so no mode is copied; 07777
    // keeps the permission, setuid, setgid and sticky bits.
    if ((FFollowLinks ? stat(FTargetPath.c_str(), &st) : lstat(FTargetPath.c_str(), &st)) == 0 &&
        S_ISREG(st.st_mode))
      fchmod(FHandle, st.st_mode & 07777);
  }
  return true;
}

// Runs right after opening, with FFilePos and FFileBegin at 0, so BlockRead takes up to the first
// 4 bytes. A 3-byte mark sets FFileBegin to 3 and shrinks FFileSize by 3, and the seek puts
// FFilePos 0 just after the mark.
void TFile::DetectCharset() {
  char head[4] = {' ', ' ', ' ', ' '};
  const uint32_t n = uint32_t(std::min<int64_t>(4, FFileSize));
  if (n > 0) BlockRead(head, n);
  int markLength;
  FCharset = CharsetOfMark(std::string_view(head, n), FDefaultCharset, markLength);
  FFileBegin = markLength;
  FFileSize -= FFileBegin;
  SeekBegin();
}

// Written at the current position with FFileBegin 0, so in write modes the mark is part of
// FFilePos and FFileSize; fcAnsi writes nothing and succeeds.
bool TFile::WriteByteOrderMark() {
  const std::string_view mark = ByteOrderMarks[FCharset];
  return mark.empty() || BlockWrite(mark.data(), uint32_t(mark.size()));
}

bool TFile::Seek(int64_t Pos) {
  for (;;) {
    // Pos counts from FFileBegin. Transfer uses explicit offsets, so later I/O follows FFilePos,
    // and the window needs no reset because its range is checked against FFilePos.
    if (lseek(FHandle, FFileBegin + Pos, SEEK_SET) >= 0 || errno == 0) {
      FFilePos = Pos;
      return true;
    }
    if (!IOErrorRetry(FTempFileName, errno)) return false;
  }
}

// Loops until Count bytes move. EINTR is retried at once; any other error goes to IOErrorRetry,
// and a retry restarts the whole transfer at Pos with Done 0. Returns false on an error or a short
// transfer, with Done holding the bytes moved.
bool TFile::Transfer(bool Writing, int64_t Pos, char* Buf, uint32_t Count, uint32_t& Done) {
  int err;
  for (;;) {
    Done = 0;
    err = 0;
    while (Done < Count) {
      const off_t at = FFileBegin + Pos + Done;
      const ssize_t r = Writing ? pwrite(FHandle, Buf + Done, Count - Done, at)
                                : pread(FHandle, Buf + Done, Count - Done, at);
      if (r < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      if (r == 0) break; // end of file, or a device that takes no more
      Done += uint32_t(r);
    }
    if (err == 0 || !IOErrorRetry(FTempFileName, err)) break;
  }
  // A short or failed write bars the protected save in FinishProtectedSave.
  if (Writing && Done < Count) FWriteFailed = true;
  if (err != 0) return false;
  if (Writing) {
    AddCounted(FileStatistics.WriteCount, uint32_t(1));
    AddCounted(FileStatistics.WriteBytes, int64_t(Done));
  } else {
    AddCounted(FileStatistics.ReadCount, uint32_t(1));
    AddCounted(FileStatistics.ReadBytes, int64_t(Done));
  }
  const char16_t* verb = Writing ? u"Writing " : u"Reading ";
  const char16_t* prep = Writing ? u" to " : u" from ";
  if (Done == Count) {
    if (IsLogged(mlDebug)) LogAdd(verb + IOBytesText(Done) + prep + FTempFileName, mlDebug);
    return true;
  }
  // A short transfer is a failure: the caller must not take it for success.
  Warning(std::u16string(Writing ? u"Writing only " : u"Reading only ") + IOBytesText(Done) + u"/" +
          IOBytesText(Count) + prep + FTempFileName);
  return false;
}

bool TFile::BlockRead(void* Buf, uint32_t Count) {
  // Pending window bytes are written first so that pread sees them; FFilePos advances by the bytes
  // read even on failure.
  if (FNeedSaveBuffer && !SaveBuffer()) return false;
  uint32_t done;
  const bool ok = Transfer(false, FFilePos, static_cast<char*>(Buf), Count, done);
  FFilePos += done;
  return ok;
}

bool TFile::BlockWrite(const void* Buf, uint32_t Count) {
  // Buffered bytes go out first, and the window is dropped, since this write
  // may cover it.
  if (FNeedSaveBuffer && !SaveBuffer()) return false;
  FBufStart = FBufEnd = -1;
  uint32_t done;
  const bool ok =
      Transfer(true, FFilePos, const_cast<char*>(static_cast<const char*>(Buf)), Count, done);
  FFilePos += done;
  FFileSize = std::max(FFileSize, FFilePos);
  return ok;
}

bool TFile::FillWrite(uint32_t Count) {
  // One zero buffer of at most 131072 bytes is reused: 300000 bytes go out as 131072, 131072 and
  // 37856.
  const std::vector<char> zeros(size_t(std::min<int64_t>(Count, DefaultBufferSize)), 0);
  while (Count > 0) {
    const uint32_t piece = uint32_t(std::min<int64_t>(Count, DefaultBufferSize));
    if (!BlockWrite(zeros.data(), piece)) return false;
    Count -= piece;
  }
  return true;
}

bool TFile::ReadBufferAt() {
  if (FNeedSaveBuffer && !SaveBuffer()) return false;
  FBuffer.resize(size_t(FBufferSize));
  // The window is aligned to the buffer size: position 200000 loads 131072..262143, or up to the
  // last byte of a shorter file. NextByte ensures FFilePos < FFileSize, so the range is never
  // empty.
  const int64_t start = FFilePos / FBufferSize * FBufferSize;
  const int64_t end = std::min(start + FBufferSize - 1, FFileSize - 1);
  uint32_t done;
  // Cleared before the read, so a failure leaves no window.
  FBufStart = FBufEnd = -1;
  if (!Transfer(false, start, FBuffer.data(), uint32_t(end - start + 1), done)) return false;
  FBufStart = start;
  FBufEnd = end;
  return true;
}

bool TFile::SaveBuffer() {
  if (FNeedSaveBuffer && FBufStart >= 0) {
    // A window set up by PutBytes may reach past the end of the file; only bytes up to FFileSize -
    // 1 are written.
    const int64_t last = std::min(FBufEnd, FFileSize - 1);
    uint32_t done;
    if (last >= FBufStart &&
        !Transfer(true, FBufStart, FBuffer.data(), uint32_t(last - FBufStart + 1), done))
      return false;
  }
  FNeedSaveBuffer = false;
  return true;
}

bool TFile::NextByte(char& B) {
  if (FFilePos >= FFileSize) return false;
  // Outside the window, or with none, the aligned window around FFilePos is loaded.
  if ((FBufStart < 0 || FFilePos < FBufStart || FFilePos > FBufEnd) && !ReadBufferAt())
    return false;
  B = FBuffer[size_t(FFilePos - FBufStart)];
  ++FFilePos;
  return true;
}

bool TFile::PutBytes(const char* Bytes, size_t Count) {
  size_t i = 0;
  while (i < Count) {
    // Unlike reading, a write window starts at FFilePos itself and spans FBufferSize bytes, past
    // the end of the file if need be.
    if (FBufStart < 0 || FFilePos < FBufStart || FFilePos > FBufEnd) {
      if (FNeedSaveBuffer && !SaveBuffer()) return false;
      FBuffer.resize(size_t(FBufferSize));
      FBufStart = FFilePos;
      FBufEnd = FFilePos + FBufferSize - 1;
      // The window is saved up to its end or the end of the file, so the
      // bytes of the file under it are loaded first; otherwise saving would
      // overwrite them with whatever the window held before.
      if (FFilePos < FFileSize) {
        uint32_t done;
        const auto n = uint32_t(std::min(FBufferSize, FFileSize - FFilePos));
        if (!Transfer(false, FFilePos, FBuffer.data(), n, done)) {
          FBufStart = FBufEnd = -1;
          return false;
        }
      }
    }
    // A gap between the end of the file and the position reads as zeros.
    if (FFilePos > FFileSize && FFileSize >= FBufStart)
      std::memset(&FBuffer[size_t(FFileSize - FBufStart)], 0, size_t(FFilePos - FFileSize));
    // Copies only what fits before the window's end; the next pass opens a new window for the
    // rest.
    const size_t n = std::min<size_t>(Count - i, size_t(FBufEnd - FFilePos + 1));
    std::memcpy(&FBuffer[size_t(FFilePos - FBufStart)], Bytes + i, n);
    FNeedSaveBuffer = true;
    FFilePos += int64_t(n);
    FFileSize = std::max(FFileSize, FFilePos);
    i += n;
  }
  return true;
}

bool TFile::ReadlnNoConversion(std::string& Line) {
  Line.clear();
  // False only when already at the end; a last line without LF is still returned.
  if (Eof()) return false;
  const bool wide = FCharset == fcUTF16LE;
  char b;
  while (NextByte(b)) {
    // FFilePos counts from after the mark, so an even offset is the first byte of a UTF-16 unit.
    if (wide && ((FFilePos - 1) & 1) == 0) {
      // A code unit: line ends count only as whole units.
      char b2;
      if (!NextByte(b2)) {
        Line += b;
        break;
      }
      if (b2 == 0 && b == '\n') break;
      // A CR unit is dropped wherever it occurs, as is each CR byte in narrow text.
      if (b2 == 0 && b == '\r') continue;
      Line += b;
      Line += b2;
      continue;
    }
    if (b == '\n') break;
    if (b != '\r') Line += b;
  }
  return true;
}

void TFile::UnsupportedCharset() {
  Warning(u"Unsupported charset in file %1", {FFileName});
}

bool TFile::Readln(std::string& Line) {
  // Only single-byte text is returned narrow; other charsets are refused with a warning.
  if (FCharset != fcAnsi && FCharset != fcUTF8) {
    Line.clear();
    UnsupportedCharset();
    return false;
  }
  if (!ReadlnNoConversion(Line)) return false;
  // Narrow text is in the ANSI code page, which this platform writes as UTF-8.
  if (FCharset == fcUTF8) Line = ToUtf8(FromUtf8(Line));
  return true;
}

bool TFile::Readln(std::u16string& Line) {
  Line.clear();
  if (FCharset != fcAnsi && FCharset != fcUTF8 && FCharset != fcUTF16LE) {
    UnsupportedCharset();
    return false;
  }
  std::string bytes;
  if (!ReadlnNoConversion(bytes)) return false;
  switch (FCharset) {
  case fcAnsi:
    Line = FromAnsi(bytes);
    break;
  case fcUTF8:
    Line = FromUtf8(bytes);
    break;
  default:
    Line = FromUtf16LE(bytes);
  }
  return true;
}

bool TFile::WriteNoConversion(const void* Line, int32_t LineLength) {
  // A zero or negative length writes nothing and succeeds.
  return LineLength <= 0 || PutBytes(static_cast<const char*>(Line), size_t(LineLength));
}

bool TFile::WriteNoConversion(const std::string& Line) {
  return PutBytes(Line.data(), Line.size());
}

namespace {
// The inverse of FromUtf16LE: each unit gives its low byte, then its high byte.
std::string Utf16LEBytes(const std::u16string& Text) {
  std::string out(Text.size() * 2, '\0');
  for (size_t i = 0; i < Text.size(); ++i) {
    out[2 * i] = char(Text[i] & 0xFF);
    out[2 * i + 1] = char(Text[i] >> 8);
  }
  return out;
}
} // namespace

bool TFile::Write(const std::string& Line) {
  // Narrow input is taken as ANSI and converted to the file's charset.
  if (Line.empty()) return true;
  switch (FCharset) {
  case fcAnsi:
    return WriteNoConversion(Line);
  case fcUTF8:
    return WriteNoConversion(ToUtf8(FromAnsi(Line)));
  case fcUTF16LE:
    return WriteNoConversion(Utf16LEBytes(FromAnsi(Line)));
  default:
    UnsupportedCharset();
    return false;
  }
}

bool TFile::Write(const std::u16string& Line) {
  if (Line.empty()) return true;
  switch (FCharset) {
  // An fcAnsi file receives wide text as UTF-8, like an fcUTF8 file.
  case fcAnsi:
  case fcUTF8:
    return WriteNoConversion(ToUtf8(Line));
  case fcUTF16LE:
    return WriteNoConversion(Utf16LEBytes(Line));
  default:
    UnsupportedCharset();
    return false;
  }
}

bool TFile::Writeln(const std::string& Line) {
  // The CRLF ending goes through the same conversion as the line.
  return Write(Line + "\r\n");
}

bool TFile::Writeln(const std::u16string& Line) {
  return Write(Line + u"\r\n");
}

bool TFile::Truncate() {
  for (;;) {
    // Cuts the file at the current position, so FFileSize becomes FFilePos; a failure bars a
    // protected save.
    if (ftruncate(FHandle, FFileBegin + FFilePos) == 0) {
      FFileSize = FFilePos;
      return true;
    }
    if (!IOErrorRetry(FTempFileName, errno)) {
      FWriteFailed = true;
      return false;
    }
  }
}

bool TFile::FlushFileBuffers() {
  // Window bytes are written before fsync, so they are part of what is flushed.
  if (!SaveBuffer()) return false;
  for (;;) {
    if (fsync(FHandle) == 0) return true;
    if (!IOErrorRetry(FTempFileName, errno)) {
      FWriteFailed = true;
      return false;
    }
  }
}

namespace {
bool RangeLock(int Handle, short Type, int64_t From, int64_t Count,
               const std::u16string& FileName) {
  for (;;) {
    struct flock fl {};
    fl.l_type = Type;
    fl.l_whence = SEEK_SET;
    fl.l_start = From;
    fl.l_len = Count;
    // Open-file-description locks belong to this open rather than the process, and F_SETLK does
    // not wait; a refusal is reported as the file being in use.
    if (fcntl(Handle, F_OFD_SETLK, &fl) == 0) return true;
    const int err = errno;
    if (!IOErrorRetry(FileName, err == EAGAIN || err == EACCES ? LockedText() : ErrorCodeText(err)))
      return false;
  }
}
} // namespace

bool TFile::Lock(int64_t From, int64_t Count) {
  // A reader takes a shared lock and any writer an exclusive one; From is shifted past the mark.
  return RangeLock(FHandle, FMode == fmReadOnly ? F_RDLCK : F_WRLCK, FFileBegin + From, Count,
                   FTempFileName);
}

bool TFile::UnLock(int64_t From, int64_t Count) {
  return RangeLock(FHandle, F_UNLCK, FFileBegin + From, Count, FTempFileName);
}

bool TFile::CloseHandle(bool ChangeDate) {
  LogDebug(u"Closing " + FTempFileName);
  bool ok = SaveBuffer();
  FBuffer.clear();
  FBuffer.shrink_to_fit();
  FBufStart = FBufEnd = -1;
  if (ChangeDate && FMode != fmReadOnly) {
    // Leaves the access time and sets the modification time to now.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    futimens(FHandle, times);
  }
  // Skipped when a write already failed, since that copy will be discarded.
  if (FMode != fmReadOnly && Protected() && !FWriteFailed) {
    // The new content must be on disk before it replaces the old.
    while (fsync(FHandle) != 0) {
      if (!IOErrorRetry(FTempFileName, errno)) {
        FWriteFailed = true;
        ok = false;
        break;
      }
    }
  }
  // A failed close may mean lost writes (network file systems); the handle is
  // gone either way, so it is reported, not retried.
  if (close(FHandle) != 0) {
    IOError(FTempFileName, errno);
    // A failed close of a written file bars the protected save.
    if (FMode != fmReadOnly) FWriteFailed = true;
    ok = false;
  }
  FHandle = -1;
  return ok;
}

bool TFile::FinishProtectedSave() {
  const std::string temp = SysPath(FTempFileName);
  struct stat st;
  const std::string folder = FolderOf(FTargetPath);
  // The target's folder must still exist; otherwise the copy is removed and the save fails.
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    IOError(FFileName, ENOENT);
    unlink(temp.c_str());
    return false;
  }
  if (FDeleteAfterClose) {
    // DeleteAfterClose discards the new content and keeps the target.
    unlink(temp.c_str());
    return true;
  }
  if (FWriteFailed) {
    Warning(u"File %1 was left unchanged because writing its new content failed.", {FFileName});
    unlink(temp.c_str());
    return false;
  }
  // rename replaces the target in one step; a failure that is not retried removes the copy.
  while (rename(temp.c_str(), FTargetPath.c_str()) != 0) {
    if (!IOErrorRetry(FFileName, errno)) {
      unlink(temp.c_str());
      return false;
    }
  }
  SyncFolder(folder);
  return true;
}

bool TFile::Close(bool ChangeDate, bool Forced) {
  if (!Opened()) {
    Warning(u"Cannot again close file %1.", {FTempFileName});
    return false;
  }
  bool ok = CloseHandle(ChangeDate);
  // FinishProtectedSave is called before the && test, so it runs even when closing failed; it also
  // handles DeleteAfterClose for a protected file.
  if (Protected()) {
    // Forced: the temporary copy stays and the target is left as it was.
    if (!Forced) ok = FinishProtectedSave() && ok;
  } else if (FDeleteAfterClose) {
    // An unprotected file is deleted at its full path, whether or not closing succeeded.
    DeleteFileEx(FullDir(FFileName));
  }
  return ok;
}

} // namespace lentiva
