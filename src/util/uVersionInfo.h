#pragma once
// The product's names, version and web address from the program's version
// block, for every folder; framework/uProjectInfo adds the run statistics and
// the update check.
#include <cstdint>
#include <string>

namespace lentiva {

enum TProjectInfoName : uint8_t {
  piFileVersion,
  piFileDescription,
  piLegalCopyright,
  piCompanyName,
  piInternalName,
  piLegalTrademarks,
  piOriginalFilename,
  piProductName,
  piProductVersion,
  piAuthor,
  piEMail,
  piRelease,
  piWeb
};
constexpr int ProjectInfoNameCount = 13;

// The version-block key of each entry ("FileVersion", ...).
extern const char16_t* const ProjectInfoKeys[ProjectInfoNameCount];

// The version block of a program file. Only the running program's own block
// is compiled in; any other file has none, and its values stay empty.
class TProjectInfo {
public:
  explicit TProjectInfo(const std::u16string& ApplicationFileName);
  std::u16string GetProjectInfo(TProjectInfoName Name) const;
  const std::u16string& ApplicationFileName() const { return FApplicationFileName; }

private:
  std::u16string FValues[ProjectInfoNameCount];
  std::u16string FApplicationFileName;
};

// The value for the running program; empty when the block lacks it. An empty
// company name gives "Mirtola", an empty internal name the program file's name
// without extension.
std::u16string GetProjectInfo(TProjectInfoName Name);
// Tests only: replaces one entry of the running program's block (for example
// "Web", to point the update check at a server of the test). An empty value
// restores the compiled one.
void OverrideProjectInfo(TProjectInfoName Name, const std::u16string& Value);

} // namespace lentiva
