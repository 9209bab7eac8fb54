#pragma once
// The program's version block: key and value pairs compiled into the program
// from the values in CMakeLists.txt.

namespace lentiva {

struct TVersionBlockEntry {
  const char16_t* Key;
  const char16_t* Value;
};

extern const TVersionBlockEntry VersionBlock[];
extern const int VersionBlockCount;

// The desktop's name for the program: the installed desktop entry's and
// icon's name, and the name a running window is matched to its entry by.
extern const char16_t* const VersionBlockAppId;

} // namespace lentiva
