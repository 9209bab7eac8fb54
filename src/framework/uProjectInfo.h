#pragma once
// What the program knows of itself: the entries of its version block. The
// single source of the product's names, version and web address.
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

// The value for the running program; empty when the block lacks it.
std::u16string GetProjectInfo(TProjectInfoName Name);

} // namespace lentiva
