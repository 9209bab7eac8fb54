#pragma once
// The file-system helpers every folder uses: the path as the system takes
// it, absolute paths, the same file under two names, file times, and copying,
// moving and deleting with the user asked to retry. The program's own folders
// (framework/uFiles) are set at start-up; here only ProgramDir, the folder a
// relative path is taken from. Paths are UTF-16; folders end with "/".
#include <cstdint>
#include <string>

namespace lentiva {

// The program file's folder; set by InitPaths, read-only afterwards.
extern std::u16string ProgramDir;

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
