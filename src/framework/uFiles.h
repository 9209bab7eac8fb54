#pragma once
// Where the program finds its own files and keeps per-user data, temporary
// files, the settings and the log; and the file operations the framework uses
// (whole files, folders, listing, times, dialog filters). The helpers below
// them (system paths, absolute paths, copy, move, delete, file times) are in
// util/uFileSystem, which this header includes.
// Every folder path ends with "/"; paths are UTF-16.
//
// The program's read-only data (graphics, sounds, languages, read-me) is not
// beside the program file as on Windows but where a Linux install puts it:
// ProgramDataDir decides, and GraphicsDir, SoundsDir, DataDir, LanguagesDir
// and ReadMeDir all come from it. ProgramDir stays the program file's folder,
// so the portable settings file beside the program works as before; a path
// into installed data is not below ProgramDir, so ShortDir keeps it absolute.
#include <cstdint>
#include <string>
#include <vector>

#include "util/uFile.h"
#include "util/uFileSystem.h"

namespace lentiva {

// The program's folders and files are in Folders (util/uFileSystem), set by
// InitPaths.

// Computes the paths once; a second call does nothing until DonePaths.
// ProgramFile names the program's file (tests point it at a temporary
// folder); empty means the running executable.
void InitPaths(const std::u16string& ProgramFile = u"");
// Clears the paths (program end).
void DonePaths();

// The folder (ending with "/") of the program's read-only data named Name
// ("Graphics", "Sounds", "Languages", "ReadMe", "Data") for a program in
// ProgramFolder (ending with "/"):
// - installed, <prefix>/bin/<program> with <prefix>/share/<program>/ present:
//   <prefix>/share/<program>/Name/;
// - the program of the build folder: the source tree's data/Name/, except
//   the read-me, which the build generates into the build folder;
// - anywhere else: ProgramFolder + Name, data kept beside the program.
std::u16string ProgramDataDir(const std::u16string& ProgramFolder, const std::u16string& Name);

// The stored form of a path: relative to the program folder, environment
// variables as %NAME%.
std::u16string ShortDir(const std::u16string& Path);
std::u16string DelFileExt(const std::u16string& FileName);
std::u16string AddAfterName(const std::u16string& FileName, const std::u16string& Text);
// Cuts the last folder; false for the root.
bool ParentDir(std::u16string& Dir);
std::u16string NearestExistingDir(const std::u16string& Path);
bool FileExistsEx(const std::u16string& Name);
bool DirectoryExistsEx(const std::u16string& Name);

// Appends the entries of FullDir(Path); folders end with "/". Names that
// begin with "." are not listed. Extensions are given without dot.
void ReadDir(std::vector<std::u16string>& FileNames, const std::u16string& Path, bool Sorted,
             bool SubDirs, bool IncludeDirs, bool IncludeFiles,
             const std::vector<std::u16string>& Extensions = {});

bool GetFileTimes(const std::u16string& FileName, TFileTime& Created, TFileTime& Accessed,
                  TFileTime& Modified);
bool GetFileModified(const std::u16string& FileName, TFileTime& Time);
bool CreateDir(const std::u16string& Dir);
bool CreateDirs(const std::u16string& Dir);

bool ReadBufferFromFile(const std::u16string& FileName, std::string& Buffer);
// Replaces the file with exactly these bytes (no byte-order mark).
bool WriteBufferToFile(const std::u16string& FileName, const void* Buffer, size_t Count);
bool WriteBufferToFile(const std::u16string& FileName, const std::string& Buffer);
// The same, but a link at FileName is replaced by the new file instead of
// written through (the file it pointed to stays as it was); Mode, unless
// negative, is the new file's permission bits, set before it takes its place.
bool WriteBufferReplacingLink(const std::u16string& FileName, const std::string& Buffer,
                              int Mode = -1);
// The whole text of a file by its byte-order mark (none: the ANSI reading).
// A file in a charset the program cannot decode, or marked as UTF-8 but not
// UTF-8, is reported and gives false, never a garbled text.
bool ReadStringFromFile(const std::u16string& FileName, std::u16string& Text);
bool SameDataInFile(const std::u16string& FileName, const std::string& Data);
// Charset fcAnsi or fcUTF8. Unless appending, a file that already holds these
// bytes is left untouched.
bool WriteStringToFile(const std::u16string& FileName, const std::u16string& Text,
                       bool Append = false, uint32_t Flags = FILE_FLAG_SEQUENTIAL_SCAN,
                       TFileCharset Charset = fcUTF8);

// File dialog filters: "Description (*.ext)|*.ext|...".
std::u16string MakeFilter(const std::vector<std::u16string>& Extensions,
                          const std::vector<std::u16string>& Descriptions);
std::u16string MakeFilter(const std::vector<std::u16string>& Extensions,
                          const std::vector<std::u16string>& Descriptions, bool AppendAllFiles);
std::u16string MakeFilterEntry(const std::u16string& Description,
                               const std::vector<std::u16string>& Extensions);
std::u16string AllFilesFilter();
std::u16string WaveFilter();

// The program's internal name from its version block, else the program
// file's name without extension.
std::u16string ProgramInternalName();

} // namespace lentiva
