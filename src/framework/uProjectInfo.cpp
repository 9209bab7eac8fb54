#include "framework/uProjectInfo.h"

#include "framework/uVersionBlock.h"

namespace lentiva {

const char16_t* const ProjectInfoKeys[ProjectInfoNameCount] = {
    u"FileVersion",  u"FileDescription",  u"LegalCopyright", u"CompanyName", u"InternalName",
    u"LegalTrademarks", u"OriginalFilename", u"ProductName", u"ProductVersion", u"Author",
    u"EMail",        u"Release",          u"Web"};

std::u16string GetProjectInfo(TProjectInfoName Name) {
  if (Name >= ProjectInfoNameCount) return {};
  const std::u16string key = ProjectInfoKeys[Name];
  for (int i = 0; i < VersionBlockCount; ++i)
    if (key == VersionBlock[i].Key) return VersionBlock[i].Value;
  return {};
}

} // namespace lentiva
