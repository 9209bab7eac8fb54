#pragma once
// The file-system helpers every folder uses: the path as the system takes
// it, absolute paths, the same file under two names, file times, and copying,
// moving and deleting with the user asked to retry. The program's own folders
// are set at start-up by framework/uFiles into Folders, declared here because
// ProgramDir, the folder a relative path is taken from, is one of them. Paths are UTF-16; folders
// end with "/".
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

struct TStringPair {
  std::u16string Name;
  std::u16string Value;
};

// The program's folders and files; set by InitPaths (framework/uFiles),
// read-only afterwards.
struct TProgramFolders {
  // The program file's folder, the folder a relative path is taken from.
  std::u16string ProgramDir;
  std::u16string StartDir;
  std::u16string ExeFileName;
  std::u16string GraphicsDir;
  std::u16string SoundsDir;
  std::u16string DataDir;
  // The dictionary's language files and the generated read-me's folder.
  std::u16string LanguagesDir;
  std::u16string ReadMeDir;
  std::u16string SystemDir;
  std::u16string WindowsDir;
  std::u16string ProgramFilesDir;
  std::u16string TempDir;
  // Owner-only; empty when an unsafe folder of that name was refused.
  std::u16string ProgramTempDir;
  std::u16string AppDataDir;
  std::u16string UserDataDir;
  bool UserDataExisted = false;
  std::u16string SettingsFileName;
  std::u16string LogFileName;
  std::vector<TStringPair> EnvironmentVariables;
};
extern TProgramFolders Folders;

// The path as the operating system takes it.
std::string SysPath(const std::u16string& Path);

// Replaces %NAME% with the environment variable's value.
std::u16string ExpandDir(const std::u16string& Path);
// The absolute path; empty gives ProgramDir.
std::u16string FullDir(const std::u16string& Path);

// The canonical path of an existing file or folder (links and "." resolved);
// any other path unchanged.
std::u16string RealPath(const std::u16string& Path);
bool SameFileName(const std::u16string& A, const std::u16string& B);

// Nanoseconds since 1970-01-01 UTC; 0 when unknown.
using TFileTime = int64_t;
// The local date-time of a file time.
double FileTimeToDateTime(TFileTime Time);

bool CopyFileRetry(const std::u16string& Source, const std::u16string& Dest,
                   bool FailIfExists = false);
bool MoveFileRetry(const std::u16string& Source, const std::u16string& Dest);
bool DeleteFileEx(const std::u16string& FileName);

} // namespace lentiva
