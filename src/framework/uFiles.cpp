/*
 * Works out the program's folders once and offers file-name helpers, folder listings, file times
 * and whole-file reads and writes. InitPaths fills the global Folders in a fixed order: start
 * folder and executable, then the data folders derived from the program folder, then the
 * temporary, settings and log locations, then a copy of the environment. DonePaths clears all of
 * it so that the next InitPaths starts over. ShortDir uses the program folder and the environment
 * copy, so it shortens nothing before InitPaths. The reads and writes go through TFile, which
 * opens, reads, writes and closes them.
 */
#include "framework/uFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "expr/uOutputFormat.h"
#include "platform/uUnicode.h"
#include "util/uDateTime.h"
#include "util/uLogger.h"
#include "util/uMessages.h"
#include "util/uSorts.h"
#include "util/uStrings.h"
#include "util/uVersionInfo.h"

// The process's environment strings, read by ReadEnvironment.
extern char** environ;

namespace lentiva {

namespace {

// Set by InitPaths so that later calls return at once; only DonePaths clears it.
bool PathsDone = false;

// An unset variable gives the empty text, the same as one that is set but empty.
std::u16string EnvValue(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? FromUtf8(v) : std::u16string();
}

// stat follows links, so a link to a folder counts as a folder here and in IsFile.
bool IsDir(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything stat finds that is not a folder counts as a file, devices and sockets included.
bool IsFile(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A path ending in "/" gives the empty text.
std::u16string NamePart(const std::u16string& Path) {
  const auto slash = Path.rfind(u'/');
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

// Position of the extension's dot, or npos. A leading dot names a hidden
// file and is not an extension.
size_t ExtPos(const std::u16string& FileName) {
  const auto slash = FileName.rfind(u'/');
  const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  // Examples: "/a/b.txt" has nameStart 3 and its dot at 4, which is returned; ".bashrc" has its
  // dot at nameStart 0, which gives npos.
  const auto dot = FileName.rfind(u'.');
  if (dot == std::u16string::npos || dot <= nameStart) return std::u16string::npos;
  // A name that is exactly ".." has its last dot after nameStart, so without this check it would
  // be cut as an extension.
  if (FileName.compare(nameStart, std::u16string::npos, u"..") == 0) return std::u16string::npos;
  return dot;
}

} // namespace

// The executable's name without extension is the fallback; before InitPaths ExeFileName is empty
// and so is that fallback.
std::u16string ProgramInternalName() {
  std::u16string name = GetProjectInfo(piInternalName);
  return name.empty() ? DelFileExt(NamePart(Folders.ExeFileName)) : name;
}

namespace {

std::u16string CompanyName() {
  std::u16string name = GetProjectInfo(piCompanyName);
  return name.empty() ? u"Mirtola" : name;
}

// The program's folder in a shared temporary folder: ours alone, or refused.
std::u16string PrivateTempDir(const std::u16string& Dir) {
  // Dir ends with the path delimiter; dropping the last character lets mkdir and lstat name the
  // folder itself.
  std::string p = SysPath(Dir);
  p.pop_back();
  // Mode 0700: only this user can enter a folder created here.
  if (mkdir(p.c_str(), 0700) == 0) return Dir;
  // Any other mkdir failure is reported, and Dir is still returned.
  if (errno != EEXIST) {
    IOError(Dir, errno);
    return Dir;
  }
  struct stat st;
  const char16_t* refused = nullptr;
  // lstat rather than stat, so that a link standing under the folder's name is seen as a link
  // instead of being followed.
  if (lstat(p.c_str(), &st) != 0)
    refused = u"cannot be examined";
  else if (S_ISLNK(st.st_mode))
    refused = u"is a link";
  else if (!S_ISDIR(st.st_mode))
    refused = u"is not a folder";
  else if (st.st_uid != geteuid())
    refused = u"belongs to another user";
  // A refused folder gives the empty text, so Folders.ProgramTempDir is left empty.
  if (refused) {
    IOError(Dir,
            u"The program's temporary folder " + std::u16string(refused) + u" and is not used");
    return u"";
  }
  // An existing folder of ours that grants anything to group or others is narrowed to 0700.
  if ((st.st_mode & 077) != 0) chmod(p.c_str(), 0700);
  return Dir;
}

// Rebuilds the list on each call. An entry without "=" is kept with an empty value, and the loop
// stops at the first empty string as well as at the end.
void ReadEnvironment() {
  Folders.EnvironmentVariables.clear();
  if (!environ) {
    Warning(u"GetEnvironmentStrings failed (%1)", {ErrorCodeText(errno)});
    return;
  }
  for (char** e = environ; *e && **e; ++e) {
    const std::u16string entry = FromUtf8(*e);
    const auto eq = entry.find(u'=');
    if (eq == std::u16string::npos)
      Folders.EnvironmentVariables.push_back({entry, u""});
    else
      Folders.EnvironmentVariables.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
  }
}

// Variables that name a folder of this user or system; lists (PATH) and the
// shell's current folders (which change from start to start) are left out.
bool IsFolderVariable(const TStringPair& V) {
  // HOME=/home/u passes. PATH=/usr/bin:/bin fails on the ':', and a value of "/" alone fails the
  // length test, so it can never replace every path's leading slash.
  return !V.Name.empty() && V.Value.size() > 1 && V.Value[0] == u'/' &&
         V.Value.find(u':') == std::u16string::npos && V.Name != u"PWD" && V.Name != u"OLDPWD";
}

} // namespace

// Prefers an installed layout: for ProgramFolder "/usr/bin/" and program "prog", an existing
// "/usr/share/prog/" gives "/usr/share/prog/Graphics/" for Name "Graphics".
std::u16string ProgramDataDir(const std::u16string& ProgramFolder, const std::u16string& Name) {
  std::u16string program = GetProjectInfo(piOriginalFilename);
  if (program.empty()) program = NamePart(Folders.ExeFileName);
  std::u16string prefix = ProgramFolder;
  if (!program.empty() && ParentDir(prefix)) {
    const std::u16string shared = prefix + u"share/" + program + u"/";
    if (IsDir(SysPath(shared))) return shared + Name + u"/";
  }
#if defined(LENTIVA_BUILD_DIR) && defined(LENTIVA_SOURCE_DATA_DIR)
  // Only the build folder's own program uses the source tree: a copy of it
  // elsewhere must not depend on where it was built.
  const std::u16string build = AddPathDelimiter(FromUtf8(LENTIVA_BUILD_DIR));
  // ReadMe comes from the build folder, and every other data folder comes from the source tree.
  if (!ProgramFolder.empty() && SameFileName(ProgramFolder, build))
    return Name == u"ReadMe" ? build + Name + u"/"
                             : AddPathDelimiter(FromUtf8(LENTIVA_SOURCE_DATA_DIR)) + Name + u"/";
#endif
  // Otherwise each data folder sits beside the executable.
  return ProgramFolder + Name + u"/";
}

void InitPaths(const std::u16string& ProgramFile) {
  if (PathsDone) return;
  PathsDone = true;
  char buf[PATH_MAX];
  // A failing getcwd leaves "/" as the start folder.
  Folders.StartDir = getcwd(buf, sizeof buf) ? AddPathDelimiter(FromUtf8(buf)) : u"/";
  if (!ProgramFile.empty()) {
    // A relative ProgramFile is taken relative to the start folder.
    Folders.ExeFileName = ProgramFile[0] == u'/' ? ProgramFile : Folders.StartDir + ProgramFile;
  } else {
    // readlink writes no terminating zero, so n is used as the length; one byte is kept back in
    // buf.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    Folders.ExeFileName = n > 0 ? FromUtf8(std::string(buf, size_t(n))) : u"";
  }
  const auto slash = Folders.ExeFileName.rfind(u'/');
  // A name without a slash makes the start folder the program folder.
  Folders.ProgramDir =
      slash == std::u16string::npos ? Folders.StartDir : Folders.ExeFileName.substr(0, slash + 1);
  Folders.GraphicsDir = ProgramDataDir(Folders.ProgramDir, u"Graphics");
  Folders.SoundsDir = ProgramDataDir(Folders.ProgramDir, u"Sounds");
  Folders.DataDir = ProgramDataDir(Folders.ProgramDir, u"Data");
  Folders.LanguagesDir = ProgramDataDir(Folders.ProgramDir, u"Languages");
  Folders.ReadMeDir = ProgramDataDir(Folders.ProgramDir, u"ReadMe");
  // No system or Windows folder here: the nearest equivalents.
  Folders.SystemDir = u"/usr/bin/";
  Folders.WindowsDir = u"/";
  Folders.ProgramFilesDir = Folders.ProgramDir;

  Folders.TempDir = AddPathDelimiter(EnvValue("TMPDIR"));
  // An unset or empty TMPDIR falls back to "/tmp/".
  if (Folders.TempDir.empty()) Folders.TempDir = u"/tmp/";
  // Needs ExeFileName, set above, when the project info gives no internal name.
  const std::u16string internal = ProgramInternalName();
  // The effective user id in the name keeps users of one shared temporary folder apart, e.g.
  // "/tmp/_prog_1000/".
  Folders.ProgramTempDir = PrivateTempDir(Folders.TempDir + u"_" + internal + u"_" +
                                          FromUtf8(std::to_string(geteuid())) + u"/");

  // XDG_CONFIG_HOME first, then HOME's ".config/". HOME comes from the password database when the
  // variable is unset.
  Folders.AppDataDir = AddPathDelimiter(EnvValue("XDG_CONFIG_HOME"));
  if (Folders.AppDataDir.empty()) {
    std::u16string home = EnvValue("HOME");
    if (home.empty())
      if (const passwd* pw = getpwuid(geteuid())) home = FromUtf8(pw->pw_dir);
    Folders.AppDataDir = AddPathDelimiter(home) + u".config/";
  }
  Folders.UserDataDir = Folders.AppDataDir + CompanyName() + u"/" + internal + u"/";
  // Recorded before the folder is created, so callers can tell a first start.
  Folders.UserDataExisted = IsDir(SysPath(Folders.UserDataDir));
  if (!Folders.UserDataExisted) CreateDirs(Folders.UserDataDir);

  ReadEnvironment();

  // A settings file beside the executable makes the program portable: its settings and log then
  // stay in the program folder.
  const std::u16string portable = Folders.ProgramDir + internal + u".ini";
  if (IsFile(SysPath(portable))) {
    Folders.SettingsFileName = portable;
    Folders.LogFileName = Folders.ProgramDir + u"Log/" + internal + u".log";
  } else {
    Folders.SettingsFileName = Folders.UserDataDir + internal + u".ini";
    Folders.LogFileName = Folders.UserDataDir + u"Log/" + internal + u".log";
  }
}

// Empties every path and resets PathsDone, so that the next InitPaths works everything out again.
void DonePaths() {
  for (auto* s :
       {&Folders.StartDir, &Folders.ExeFileName, &Folders.ProgramDir, &Folders.GraphicsDir,
        &Folders.SoundsDir, &Folders.DataDir, &Folders.LanguagesDir, &Folders.ReadMeDir,
        &Folders.SystemDir, &Folders.WindowsDir, &Folders.ProgramFilesDir, &Folders.TempDir,
        &Folders.ProgramTempDir, &Folders.AppDataDir, &Folders.UserDataDir,
        &Folders.SettingsFileName, &Folders.LogFileName})
    s->clear();
  Folders.UserDataExisted = false;
  Folders.EnvironmentVariables.clear();
  PathsDone = false;
}

// Strips the program folder, then replaces a leading folder named by an environment variable with
// "%NAME%". Example with HOME=/home/u: "/home/u/docs/a.txt" gives "%HOME%/docs/a.txt", while
// "/home/user2/x" is kept because result[7] is 's'. Once a replacement is made the text starts
// with '%', so no later folder variable can match.
std::u16string ShortDir(const std::u16string& Path) {
  std::u16string result = Path;
  // File names are case-sensitive here, so the program folder must match exactly.
  if (!Folders.ProgramDir.empty() && StartStr(Folders.ProgramDir, result))
    result.erase(0, Folders.ProgramDir.size());
  for (const auto& v : Folders.EnvironmentVariables) {
    if (!IsFolderVariable(v) || !StartStr(v.Value, result)) continue;
    // Only a whole leading folder is replaced, never part of a name.
    const size_t n = v.Value.size();
    if (v.Value.back() != u'/' && n < result.size() && result[n] != u'/') continue;
    result.replace(0, n, u"%" + v.Name + u"%");
  }
  return result;
}

std::u16string DelFileExt(const std::u16string& FileName) {
  const auto dot = ExtPos(FileName);
  return dot == std::u16string::npos ? FileName : FileName.substr(0, dot);
}

// "a/b.txt" with "_1" gives "a/b_1.txt"; a name without an extension gets Text at its end.
std::u16string AddAfterName(const std::u16string& FileName, const std::u16string& Text) {
  const auto dot = ExtPos(FileName);
  if (dot == std::u16string::npos) return FileName + Text;
  return FileName.substr(0, dot) + Text + FileName.substr(dot);
}

// Cuts the last folder and keeps the trailing slash. The search starts before the last character,
// so "/a/b/" gives "/a/", and "/a/" gives "/". "/" is refused by its length, and "a/" is refused
// because no slash is found.
bool ParentDir(std::u16string& Dir) {
  if (Dir.size() < 2) return false;
  const auto slash = Dir.rfind(u'/', Dir.size() - 2);
  if (slash == std::u16string::npos) return false;
  Dir.resize(slash + 1);
  return true;
}

// Walks up until a folder exists. If ParentDir can go no higher, dir is returned without an added
// delimiter.
std::u16string NearestExistingDir(const std::u16string& Path) {
  std::u16string dir = RealPath(FullDir(Path));
  while (!IsDir(SysPath(dir)))
    if (!ParentDir(dir)) return dir;
  return AddPathDelimiter(dir);
}

// Relative names are made full by FullDir before they are checked; DirectoryExistsEx does the
// same.
bool FileExistsEx(const std::u16string& Name) {
  return IsFile(SysPath(FullDir(Name)));
}

bool DirectoryExistsEx(const std::u16string& Name) {
  return IsDir(SysPath(FullDir(Name)));
}

namespace {

struct TDirEntry {
  std::u16string Name;
  bool Dir;
};

// The listed entries of one folder in file-system order; false after an error
// (reported), with what was found so far.
bool ListFolder(const std::u16string& Folder, std::vector<TDirEntry>& Entries) {
  // Entries whose type the file system leaves unknown cost one stat each to tell folders from
  // files.
  const std::string path = SysPath(Folder);
  DIR* d = opendir(path.c_str());
  if (!d) {
    IOError(Folder, errno);
    return false;
  }
  for (;;) {
    // errno is cleared so that a null from readdir can tell the end of the folder from an error.
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) break;
    if (e->d_name[0] == '.') continue; // hidden, and "." and ".."
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) isDir = IsDir(path + e->d_name);
    Entries.push_back({FromUtf8(e->d_name), isDir});
  }
  const int err = errno;
  closedir(d);
  if (err != 0) IOError(Folder, err);
  return err == 0;
}

// An empty list passes every name. Otherwise the extension, given without its dot, is compared
// case-insensitively for ASCII letters only, so "Song.WAV" passes with {"wav"}.
bool ExtensionPasses(const std::u16string& Name, const std::vector<std::u16string>& Extensions) {
  if (Extensions.empty()) return true;
  const auto dot = ExtPos(Name);
  if (dot == std::u16string::npos) return false;
  auto lower = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return s;
  };
  const std::u16string ext = lower(Name.substr(dot));
  for (const auto& e : Extensions)
    if (ext == u"." + lower(e)) return true;
  return false;
}

// Holds references to ReadDir's arguments and lives only for that call.
struct TDirListing {
  std::vector<std::u16string>& Out;
  bool SubDirs, IncludeDirs, IncludeFiles;
  const std::vector<std::u16string>& Extensions;

  // File-system order, names relative to the listed folder.
  void Unsorted(const std::u16string& Folder, const std::u16string& Relative) {
    std::vector<TDirEntry> entries;
    ListFolder(Folder, entries);
    for (const auto& e : entries) {
      // Folder names get a trailing "/", which gives ExtPos no extension, so folders pass only
      // when Extensions is empty.
      const std::u16string name = e.Dir && (SubDirs || IncludeDirs) ? e.Name + u"/" : e.Name;
      if ((e.Dir ? IncludeDirs : IncludeFiles) && ExtensionPasses(name, Extensions))
        Out.push_back(Relative + name);
      if (e.Dir && SubDirs) Unsorted(Folder + e.Name + u"/", Relative + e.Name + u"/");
    }
  }

  // Only this level is sorted; subfolders are listed by Unsorted in file-system order. Folders are
  // kept whatever IncludeFiles says, so that they can be recursed into, and their names are not
  // checked against Extensions.
  void Sorted(const std::u16string& Folder) {
    std::vector<TDirEntry> all, entries;
    ListFolder(Folder, all);
    for (auto& e : all)
      if (e.Dir || (IncludeFiles && ExtensionPasses(e.Name, Extensions)))
        entries.push_back(std::move(e));
    std::vector<std::u16string> names;
    names.reserve(entries.size());
    for (const auto& e : entries) names.push_back(e.Name);
    std::vector<TIndex> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = TIndex(i);
    // Reorders the indexes by the names, leaving entries itself in place.
    SortStrings(order.data(), names.data(), int32_t(names.size()), false);
    for (const TIndex i : order) {
      const TDirEntry& e = entries[size_t(i)];
      if (!e.Dir) {
        Out.push_back(e.Name);
        continue;
      }
      if (IncludeDirs) Out.push_back(e.Name + u"/");
      if (SubDirs) Unsorted(Folder + e.Name + u"/", e.Name + u"/");
    }
  }
};

} // namespace

// Appends to FileNames, so the logged count is only the names this call added.
void ReadDir(std::vector<std::u16string>& FileNames, const std::u16string& Path, bool Sorted,
             bool SubDirs, bool IncludeDirs, bool IncludeFiles,
             const std::vector<std::u16string>& Extensions) {
  const size_t before = FileNames.size();
  const std::u16string folder = AddPathDelimiter(FullDir(Path));
  TDirListing listing{FileNames, SubDirs, IncludeDirs, IncludeFiles, Extensions};
  if (Sorted)
    listing.Sorted(folder);
  else
    listing.Unsorted(folder, u"");
  if (IsLogged(mlDebug))
    LogAdd(IntToText(int32_t(FileNames.size() - before), 0, ofDisplay) +
               u" files found in folder " + Path + u".",
           mlDebug);
}

// Each time is in nanoseconds since the epoch; a time that the file system does not provide (often
// the creation time) stays 0.
bool GetFileTimes(const std::u16string& FileName, TFileTime& Created, TFileTime& Accessed,
                  TFileTime& Modified) {
  Created = Accessed = Modified = 0;
  struct statx sx;
  if (statx(AT_FDCWD, SysPath(FileName).c_str(), 0, STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx) !=
      0) {
    IOError(FileName, errno);
    return false;
  }
  auto ns = [](const statx_timestamp& t) { return TFileTime(t.tv_sec) * 1000000000 + t.tv_nsec; };
  if (sx.stx_mask & STATX_BTIME) Created = ns(sx.stx_btime);
  if (sx.stx_mask & STATX_ATIME) Accessed = ns(sx.stx_atime);
  if (sx.stx_mask & STATX_MTIME) Modified = ns(sx.stx_mtime);
  return true;
}

bool GetFileModified(const std::u16string& FileName, TFileTime& Time) {
  TFileTime created, accessed;
  return GetFileTimes(FileName, created, accessed, Time);
}

// The mode 0777 is narrowed by the process umask. A folder that some other process created between
// the two checks also counts as success.
bool CreateDir(const std::u16string& Dir) {
  if (Dir.empty()) return false;
  const std::string path = SysPath(Dir);
  if (IsDir(path)) return true;
  if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDir(path))) return true;
  IOError(Dir, errno);
  return false;
}

// Creates each prefix that ends at a '/', starting at index 1 so "/" itself is skipped: "/a/b/"
// creates "/a/", then "/a/b/".
bool CreateDirs(const std::u16string& Dir) {
  for (size_t i = 1; i < Dir.size(); ++i)
    if (Dir[i] == u'/' && i + 1 < Dir.size() && !CreateDir(Dir.substr(0, i + 1))) return false;
  return CreateDir(Dir);
}

// Reads the raw bytes; NoByteOrderMark is passed to Open, and no charset decoding is done.
bool ReadBufferFromFile(const std::u16string& FileName, std::string& Buffer) {
  Buffer.clear();
  TFile f;
  if (!f.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark)) return false;
  Buffer.resize(size_t(f.FileSize()));
  const bool ok = Buffer.empty() || f.BlockRead(Buffer.data(), uint32_t(Buffer.size()));
  f.Close();
  return ok;
}

bool WriteBufferToFile(const std::u16string& FileName, const void* Buffer, size_t Count) {
  TFile f;
  f.SetCharset(fcAnsi);
  if (!f.Open(FileName, fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark)) return false;
  // With Count 0, nothing is written, yet the file is still opened with fmRewrite and closed.
  const bool written = Count == 0 || f.BlockWrite(Buffer, uint32_t(Count));
  return f.Close() && written;
}

bool WriteBufferToFile(const std::u16string& FileName, const std::string& Buffer) {
  return WriteBufferToFile(FileName, Buffer.data(), Buffer.size());
}

bool WriteBufferReplacingLink(const std::u16string& FileName, const std::string& Buffer, int Mode) {
  TFile f;
  f.SetCharset(fcAnsi);
  f.SetFollowLinks(false);
  if (!f.Open(FileName, fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark)) return false;
  bool written = Buffer.empty() || f.BlockWrite(Buffer.data(), uint32_t(Buffer.size()));
  // A negative Mode keeps the permissions the file got on opening.
  if (written && Mode >= 0 && fchmod(f.Handle(), mode_t(Mode)) != 0) {
    IOError(f.TempFileName(), errno);
    written = false;
  }
  // A failed write leaves the target as it was.
  if (!written) {
    // Then the file named by TempFileName is removed, so that nothing is left beside the target.
    f.Close(false, true);
    unlink(SysPath(f.TempFileName()).c_str());
    return false;
  }
  return f.Close();
}

bool ReadStringFromFile(const std::u16string& FileName, std::u16string& Text) {
  Text.clear();
  TFile f;
  if (!f.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN)) return false;
  std::string bytes(size_t(f.FileSize()), '\0');
  const bool ok = bytes.empty() || f.BlockRead(bytes.data(), uint32_t(bytes.size()));
  // Read after the bytes, as f reports it, and used to decode them.
  const TFileCharset charset = f.Charset();
  f.Close();
  if (!ok) return false;
  if (DecodeText(bytes, charset, Text)) return true;
  Warning(u"Unsupported charset in file %1", {FileName});
  return false;
}

// Files of different sizes are told apart without reading; otherwise the file is compared block by
// block and the comparison stops at the first difference.
bool SameDataInFile(const std::u16string& FileName, const std::string& Data) {
  if (!IsFile(SysPath(FullDir(FileName)))) return false;
  TFile f;
  if (!f.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN)) return false;
  bool same = f.FileSize() == int64_t(Data.size());
  std::vector<char> block(static_cast<size_t>(TFile::DefaultBufferSize));
  for (size_t pos = 0; same && pos < Data.size(); pos += block.size()) {
    const auto n = uint32_t(std::min(block.size(), Data.size() - pos));
    same = f.BlockRead(block.data(), n) && std::memcmp(block.data(), Data.data() + pos, n) == 0;
  }
  f.Close(false);
  return same;
}

bool WriteStringToFile(const std::u16string& FileName, const std::u16string& Text, bool Append,
                       uint32_t Flags, TFileCharset Charset) {
  // The text is always encoded as UTF-8, so these two are the only charsets that can hold it.
  if (Charset != fcAnsi && Charset != fcUTF8) {
    // Nothing is written: replacing the file with no text would lose it.
    Warning(u"Unsupported charset.");
    return false;
  }
  const std::string bytes = ToUtf8(Text);
  // An unchanged file is not rewritten, so its modification time stays as it was.
  if (!Append && SameDataInFile(FileName, bytes)) return true;
  TFile f;
  f.SetCharset(Charset);
  if (!f.Open(FileName, Append ? fmAppend : fmRewrite, Flags)) return false;
  const bool written = f.WriteNoConversion(bytes);
  return f.Close() && written;
}

// Example: {"txt","csv"} with {"Text","Table"} gives "Any (txt, csv)|*.txt;*.csv|Text
// (*.txt)|*.txt|Table (*.csv)|*.csv|". A single extension gets no "Any" entry, and a missing
// description is empty.
std::u16string MakeFilter(const std::vector<std::u16string>& Extensions,
                          const std::vector<std::u16string>& Descriptions) {
  std::u16string out;
  if (Extensions.size() > 1) {
    std::u16string names, patterns;
    for (size_t i = 0; i < Extensions.size(); ++i) {
      names += (i ? u", " : u"") + Extensions[i];
      patterns += (i ? u";*." : u"*.") + Extensions[i];
    }
    out = u"Any (" + names + u")|" + patterns + u"|";
  }
  for (size_t i = 0; i < Extensions.size(); ++i) {
    const std::u16string desc = i < Descriptions.size() ? Descriptions[i] : u"";
    out += desc + u" (*." + Extensions[i] + u")|*." + Extensions[i] + u"|";
  }
  return out;
}

std::u16string MakeFilter(const std::vector<std::u16string>& Extensions,
                          const std::vector<std::u16string>& Descriptions, bool AppendAllFiles) {
  // Each entry of MakeFilter already ends with '|', so the all-files entry can follow directly.
  return MakeFilter(Extensions, Descriptions) + (AppendAllFiles ? AllFilesFilter() : u"");
}

// An extension without a dot becomes "*.ext". One that holds a dot is used as it stands. Unlike
// MakeFilter's entries, the result has no trailing '|'.
std::u16string MakeFilterEntry(const std::u16string& Description,
                               const std::vector<std::u16string>& Extensions) {
  std::u16string patterns;
  for (size_t i = 0; i < Extensions.size(); ++i) {
    if (i) patterns += u";";
    patterns +=
        Extensions[i].find(u'.') == std::u16string::npos ? u"*." + Extensions[i] : Extensions[i];
  }
  return Description + u" (" + patterns + u")|" + patterns;
}

std::u16string AllFilesFilter() {
  // "*" holds no dot, so this gives "All Files (*.*)|*.*".
  return MakeFilterEntry(u"All Files", {u"*"});
}

std::u16string WaveFilter() {
  return MakeFilterEntry(u"Sound Wave", {u"wav"});
}

} // namespace lentiva
