/*
 * Gives the version-block values of the program itself through one process-wide reader. That
 * reader is built on first use and guarded by a mutex. A TProjectInfo fills its values from the
 * compiled block only when its file name is the running executable. It then turns ", " into "." in
 * both version values. GetProjectInfo first returns any non-empty override set by
 * OverrideProjectInfo. Otherwise it asks the reader, and falls back to a fixed company name or the
 * executable's base name when the block leaves those entries empty.
 */
#include "util/uVersionInfo.h"

#include <climits>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "platform/uUnicode.h"
#include "util/uVersionBlock.h"

namespace lentiva {

// Position i here is the key read into FValues[i], so this order must follow the TProjectInfoName
// enumerators.
const char16_t* const ProjectInfoKeys[ProjectInfoNameCount] = {u"FileVersion",
                                                               u"FileDescription",
                                                               u"LegalCopyright",
                                                               u"CompanyName",
                                                               u"InternalName",
                                                               u"LegalTrademarks",
                                                               u"OriginalFilename",
                                                               u"ProductName",
                                                               u"ProductVersion",
                                                               u"Author",
                                                               u"EMail",
                                                               u"Release",
                                                               u"Web"};

namespace {

std::u16string ReplaceAll(std::u16string Text, const std::u16string& From,
                          const std::u16string& To) {
  // The next search starts after the inserted To, so a replacement that contains From is not
  // replaced again. For example, "1, 2, 3" becomes "1.2.3".
  for (size_t p = Text.find(From); p != std::u16string::npos; p = Text.find(From, p + To.size()))
    Text.replace(p, From.size(), To);
  return Text;
}

std::u16string FileNameWithoutExtension(const std::u16string& Path) {
  const size_t slash = Path.rfind(u'/');
  std::u16string name = slash == std::u16string::npos ? Path : Path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  // A dot at position 0 is kept, so a name like ".cfg" stays whole instead of becoming empty.
  if (dot != std::u16string::npos && dot > 0) name.erase(dot);
  return name;
}

std::u16string RunningProgramFile() {
  std::vector<char> path(PATH_MAX);
  // readlink does not add a terminator and returns -1 on failure; the explicit length is used, and
  // failure gives an empty string.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return n > 0 ? FromUtf8(std::string(path.data(), size_t(n))) : std::u16string();
}

struct TRunningInfo {
  std::unique_ptr<TProjectInfo> Reader;
  std::u16string Overrides[ProjectInfoNameCount];
};

// A function-local static is initialised once, on first use, and that initialisation is
// thread-safe.
TRunningInfo& Running() {
  static TRunningInfo info;
  return info;
}

// Guards both the override array and the lazy creation of Reader.
std::mutex RunningMutex;

} // namespace

TProjectInfo::TProjectInfo(const std::u16string& ApplicationFileName)
    : FApplicationFileName(ApplicationFileName) {
  // The block is compiled into the running program; no other file carries one.
  if (ApplicationFileName != RunningProgramFile()) return;
  // When the block repeats a key, the later entry overwrites the earlier one.
  for (int i = 0; i < ProjectInfoNameCount; ++i)
    for (int j = 0; j < VersionBlockCount; ++j)
      if (std::u16string(ProjectInfoKeys[i]) == VersionBlock[j].Key)
        FValues[i] = VersionBlock[j].Value;
  for (auto name : {piFileVersion, piProductVersion})
    FValues[name] = ReplaceAll(FValues[name], u", ", u".");
  // Example: FileVersion "42" and ProductVersion "1.2" combine into FileVersion "1.2.42".
  if (FValues[piFileVersion].find(u'.') == std::u16string::npos &&
      FValues[piProductVersion].find(u'.') != std::u16string::npos)
    FValues[piFileVersion] = FValues[piProductVersion] + u"." + FValues[piFileVersion];
}

std::u16string TProjectInfo::GetProjectInfo(TProjectInfoName Name) const {
  return Name < ProjectInfoNameCount ? FValues[Name] : std::u16string();
}

std::u16string GetProjectInfo(TProjectInfoName Name) {
  if (Name >= ProjectInfoNameCount) return {};
  std::lock_guard<std::mutex> lock(RunningMutex);
  auto& info = Running();
  // An empty override counts as none, so overriding with "" brings back the block's value.
  if (!info.Overrides[Name].empty()) return info.Overrides[Name];
  if (!info.Reader) info.Reader = std::make_unique<TProjectInfo>(RunningProgramFile());
  std::u16string value = info.Reader->GetProjectInfo(Name);
  // These fallbacks apply only when the block has no value for the name.
  if (value.empty() && Name == piCompanyName) value = u"Mirtola";
  if (value.empty() && Name == piInternalName)
    value = FileNameWithoutExtension(info.Reader->ApplicationFileName());
  return value;
}

void OverrideProjectInfo(TProjectInfoName Name, const std::u16string& Value) {
  // A name outside the table is ignored silently.
  if (Name >= ProjectInfoNameCount) return;
  std::lock_guard<std::mutex> lock(RunningMutex);
  Running().Overrides[Name] = Value;
}

} // namespace lentiva
