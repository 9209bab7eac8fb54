/*
 * Path helpers and file operations built on POSIX calls. SysPath converts each UTF-16 path to
 * UTF-8 before a system call. FullDir expands %NAME% environment references and makes a relative
 * folder absolute against Folders.ProgramDir, and RealPath canonicalizes an existing path so that
 * SameFileName can compare two spellings of one file. Copying goes through CopyFileOnce, which
 * writes a hidden temporary file in Dest's folder and only then links or renames it into place.
 * CopyFileRetry and MoveFileRetry repeat an attempt for as long as the user chooses Retry through
 * AskErrorRetry after each failure.
 */
#include "util/uFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/uUnicode.h"
#include "util/uDateTime.h"
#include "util/uLogger.h"
#include "util/uMessages.h"
#include "util/uStrings.h"

namespace lentiva {

// The single instance; FullDir reads its ProgramDir, so a relative path resolves as intended only
// once ProgramDir is set.
TProgramFolders Folders;

namespace {

// The block a copy reads and writes at a time, as large as a file's own buffer.
constexpr size_t CopyBufferSize = 131072;

// Puts a path in double quotes for the debug lines, so spaces and empty names stay visible.
std::u16string Quote(const std::u16string& S) {
  return u"\"" + S + u"\"";
}

} // namespace

// Paths are held as UTF-16, and each system call in this file receives this UTF-8 form.
std::string SysPath(const std::u16string& Path) {
  return ToUtf8(Path);
}

std::u16string ExpandDir(const std::u16string& Path) {
  std::u16string s = Path;
  size_t i = 0;
  // Scans left to right for pairs of "%". A defined name is replaced, and scanning resumes after
  // the inserted value, so a "%" inside a value is never expanded. Example: "%HOME%/x" with HOME
  // set to "/u" gives "/u/x".
  for (;;) {
    const auto open = s.find(u'%', i);
    if (open == std::u16string::npos) break;
    const auto close = s.find(u'%', open + 1);
    if (close == std::u16string::npos) break;
    const std::u16string name = s.substr(open + 1, close - open - 1);
    // An empty name ("%%") and an undefined name are both left as written.
    const char* value = name.empty() ? nullptr : std::getenv(ToUtf8(name).c_str());
    if (value) {
      const std::u16string v = FromUtf8(value);
      s.replace(open, close - open + 1, v);
      i = open + v.size();
    } else {
      // Example: in "a%b%%HOME%" with b undefined, scanning resumes at the "%" after b, finds the
      // empty name "%%", then finds and expands %HOME%.
      i = close; // the closing "%" may open the next name
    }
  }
  return s;
}

std::u16string FullDir(const std::u16string& Path) {
  if (Path.empty()) return Folders.ProgramDir;
  const std::u16string p = ExpandDir(Path);
  // A path starting with "/" is kept; anything else is appended to ProgramDir, which ends with
  // "/". So "data/x" becomes ProgramDir + "data/x", and an expansion that comes out empty yields
  // ProgramDir itself.
  return !p.empty() && p[0] == u'/' ? p : Folders.ProgramDir + p;
}

std::u16string RealPath(const std::u16string& Path) {
  // Relative paths and the lone "/" are returned as given, so only longer absolute paths reach
  // realpath.
  if (Path.size() < 2 || Path[0] != u'/') return Path;
  // With a null buffer, realpath allocates the result with malloc. It fails for a path that does
  // not exist, which then comes back unchanged.
  char* real = realpath(SysPath(Path).c_str(), nullptr);
  if (!real) return Path;
  std::u16string result = FromUtf8(real);
  free(real);
  // realpath drops a trailing slash, so a folder gets back the trailing "/" that folders are
  // written with.
  if (Path.back() == u'/') result = AddPathDelimiter(result);
  return result;
}

bool SameFileName(const std::u16string& A, const std::u16string& B) {
  // Names that do not exist are compared as written, since RealPath leaves them unchanged.
  return RealPath(A) == RealPath(B);
}

double FileTimeToDateTime(TFileTime Time) {
  const time_t secs = time_t(Time / 1000000000);
  struct tm local;
  localtime_r(&secs, &local);
  // Time holds nanoseconds. The whole seconds give the local UTC offset for that moment, which is
  // added to shift the result to local time, and the remaining nanoseconds add whole milliseconds.
  // Example: 1500000000 gives 1 second and 500 ms.
  return UnixMsToDateTime((int64_t(secs) + local.tm_gmtoff) * 1000 + Time % 1000000000 / 1000000);
}

namespace {

// Copies into a new file beside Dest and renames it into place, so that an
// interrupted copy never leaves a truncated Dest. Returns 0 or the error code.
int CopyFileOnce(const std::string& Source, const std::string& Dest, bool FailIfExists) {
  // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
  const int in = open(Source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(in);
    return err;
  }
  // This early test only saves the copying work; the refusal that counts happens at link time
  // below.
  if (FailIfExists && access(Dest.c_str(), F_OK) == 0) {
    close(in);
    return EEXIST;
  }
  const auto slash = Dest.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : Dest.substr(0, slash + 1);
  // The temporary file sits in Dest's folder, so the final rename stays within one file system.
  // Example: "/a/b.txt" gives "/a/.~b.txt.XXXXXX".
  std::string temp = folder + ".~" + Dest.substr(folder.size()) + ".XXXXXX";
  // mkostemp creates the file exclusively and overwrites the X's in temp with the name it chose,
  // which is why temp must be a writable string.
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    close(in);
    return err;
  }
  int err = 0;
  std::vector<char> buf(CopyBufferSize);
  for (;;) {
    const ssize_t r = read(in, buf.data(), buf.size());
    // An interrupted read is repeated; a read of 0 bytes ends the copy at end of file.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) err = errno;
      break;
    }
    // write may take fewer bytes than asked, so this loop advances by what was written until the
    // whole block is out. An interrupted write is repeated.
    for (ssize_t done = 0; done < r && err == 0;) {
      const ssize_t w = write(out, buf.data() + done, size_t(r - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err) break;
  }
  // The copy keeps the source's permissions and last-write time.
  fchmod(out, st.st_mode & 07777);
  // futimens takes the access time first, then the modification time.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  // The data reach the disk before the name changes, so Dest is never replaced by a file whose
  // contents are still only in memory.
  if (err == 0 && fsync(out) != 0) err = errno;
  // close can report a delayed write error; it is kept only when no earlier error was recorded.
  if (close(out) != 0 && err == 0) err = errno;
  close(in);
  if (err == 0) {
    if (FailIfExists) {
      // link refuses an existing Dest in the same step that creates it; a
      // file system without links falls back to testing first.
      if (link(temp.c_str(), Dest.c_str()) != 0) {
        err = errno;
        // EEXIST is final. Any other link failure tests Dest again and, if it is still absent,
        // renames instead.
        if (err != EEXIST && access(Dest.c_str(), F_OK) != 0)
          err = rename(temp.c_str(), Dest.c_str()) == 0 ? 0 : errno;
      }
    } else if (rename(temp.c_str(), Dest.c_str()) != 0) {
      err = errno;
    }
  }
  // After a link, the temporary name is a second name for Dest and is removed; after a rename it
  // no longer exists; after a failure, this deletes the partial copy.
  unlink(temp.c_str());
  return err;
}

} // namespace

bool CopyFileRetry(const std::u16string& Source, const std::u16string& Dest, bool FailIfExists) {
  // IsLogged is checked first, so the message is built only when debug lines are kept.
  if (IsLogged(mlDebug)) LogAdd(u"Copy file " + Quote(Source) + u" to " + Quote(Dest), mlDebug);
  for (;;) {
    // Each attempt copies again from the start. The loop ends with true on success, or false once
    // the user declines to retry.
    const int err = CopyFileOnce(SysPath(Source), SysPath(Dest), FailIfExists);
    if (err == 0) return true;
    if (!AskErrorRetry(ErrorCodeText(err) + u"\nDuring copying file \n" + Source + u"\nto\n" +
                       Dest))
      return false;
  }
}

bool MoveFileRetry(const std::u16string& Source, const std::u16string& Dest) {
  const std::string src = SysPath(Source), dst = SysPath(Dest);
  for (;;) {
    // Within one file system, rename moves the file in one step and replaces an existing Dest.
    int err = rename(src.c_str(), dst.c_str()) == 0 ? 0 : errno;
    if (err == EXDEV) {
      // Another file system: copy, then remove the source.
      err = CopyFileOnce(src, dst, false);
      // The source is removed only after the copy is in place, so a failure still leaves at least
      // one copy.
      if (err == 0 && unlink(src.c_str()) != 0) err = errno;
    }
    if (err == 0) return true;
    if (!AskErrorRetry(ErrorCodeText(err) + u"\n" + Source + u"\n" + Dest)) return false;
  }
}

bool DeleteFileEx(const std::u16string& FileName) {
  if (IsLogged(mlDebug)) LogAdd(u"Delete file " + Quote(FileName), mlDebug);
  // On failure, IOError reports the system's code and false is returned, with no retry offered.
  if (unlink(SysPath(FileName).c_str()) == 0) return true;
  IOError(FileName, errno);
  return false;
}

} // namespace lentiva
