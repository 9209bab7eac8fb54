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

} // namespace lentiva
