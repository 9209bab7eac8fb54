// The settings file from arbitrary bytes: every value kind read from every
// key, then the contents saved and read back, which must give the same
// sections, keys and values. A file that cannot be decoded must be refused
// and never written over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "expr/uInputFormat.h"
#include "expr/uVector.h"
#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"

using namespace lentiva;

namespace {

// Three named values; RWEnum maps a key's text to a value through FuzzEnumInfo, and the check
// below requires the result to stay within feA..feC whatever the key holds.
enum TFuzzEnum : uint8_t { feA, feB, feC };
const char16_t* const FuzzEnumNames[] = {u"feA", u"feB", u"feC"};
const TEnumTypeInfo FuzzEnumInfo{u"TFuzzEnum", FuzzEnumNames, 3};

// Every value kind of one key, as the program's parts read them.
void ReadEverything(TDIniFile& Ini, const std::u16string& Section, const std::u16string& Key) {
  (void)Ini.ReadBool(Section, Key, true);
  (void)Ini.ReadNum(Section, Key, int32_t(7));
  (void)Ini.ReadNum(Section, Key, int64_t(7));
  // A long double read may throw a conversion or math error; either counts as a reported error,
  // not a failure.
  try {
    (void)Ini.ReadNum(Section, Key, 1.5L);
  } catch (const EConvertError&) {
  } catch (const EMathError&) {
  }
  (void)Ini.ReadDate(Section, Key, 1);
  (void)Ini.ReadTime(Section, Key, 0.5);
  (void)Ini.ReadDateTime(Section, Key, 2);
  std::u16string text = u"unchanged";
  Ini.RWMultilineString(Section, Key, text, false);
  uint8_t e = feB;
  Ini.RWEnum(Section, Key, FuzzEnumInfo, e, false);
  if (e > feC) __builtin_trap();
  int32_t x = 1, y = 2;
  Ini.RWPoint(Section, Key, x, y, false);
}

// A high surrogate (D800..DBFF) followed by a low one (DC00..DFFF) is a pair and both are skipped;
// any other unit in D800..DFFF is lone. For example, D800 DC00 gives false, while DC00 alone or
// D800 at the end gives true.
bool HasLoneSurrogate(const std::u16string& Text) {
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] < 0xE000) {
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      return true;
    }
  }
  return false;
}

// Names holds the sections in file order, and Keys holds a parallel list of "name=value" texts for
// each. Lone marks any lone surrogate, and the round-trip comparison skips such snapshots.
struct TSnapshot {
  std::vector<std::u16string> Names;
  std::vector<std::vector<std::u16string>> Keys;
  bool Lone = false;
};

TSnapshot Snapshot(TDIniFile& Ini) {
  TSnapshot s;
  for (int32_t i = 0; i < Ini.SectionCount(); ++i) {
    const std::u16string name = Ini.GetSectionName(i);
    s.Names.push_back(name);
    s.Lone = s.Lone || HasLoneSurrogate(name);
    s.Keys.emplace_back();
    const TIniSection* section = Ini.GetSection(name);
    for (const auto& key : section->Keys) {
      s.Keys.back().push_back(key.Name + u"=" + key.Value);
      s.Lone = s.Lone || HasLoneSurrogate(key.Name + key.Value);
    }
  }
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::u16string name = fuzz::WriteInput("Lentiva.ini", Data, Size);
  TSnapshot before;
  bool unreadable;
  {
    TDIniFile ini(name);
    const int32_t sections = ini.SectionCount();
    unreadable = ini.Unreadable();
    // At most 64 sections and 64 keys per section are read, so a file with many keys still ends
    // quickly.
    for (int32_t i = 0; i < sections && i < 64; ++i) {
      const std::u16string section = ini.GetSectionName(i);
      std::vector<std::u16string> lines;
      ini.RWStrings(section, lines, false);
      std::vector<std::u16string> files;
      ini.RWFileNames(section, u"", files, false);
      const TIniSection* s = ini.GetSection(section);
      const size_t keys = s->Keys.size();
      for (size_t k = 0; k < keys && k < 64; ++k)
        ReadEverything(ini, section, ini.GetSection(section)->Keys[k].Name);
    }
    // The snapshot is taken after the reads, so it includes anything the read calls left in the
    // contents.
    before = Snapshot(ini);
    // Saving must fail exactly when the file was unreadable; success on an unreadable file, or
    // failure on a readable one, traps.
    if (ini.Save() == unreadable) __builtin_trap();
  }
  if (unreadable) {
    // Refused: the bytes must still be there as they were.
    std::string back;
    FILE* f = std::fopen(ToUtf8(name).c_str(), "rb");
    for (int c; (c = std::fgetc(f)) != EOF;) back += char(c);
    std::fclose(f);
    if (back != std::string(reinterpret_cast<const char*>(Data), Size)) __builtin_trap();
  } else {
    // The saved file, read afresh, must give the same sections, keys and values in the same order.
    TDIniFile again(name);
    const TSnapshot after = Snapshot(again);
    if (!before.Lone && (after.Names != before.Names || after.Keys != before.Keys))
      __builtin_trap();
  }
  fuzz::Forget();
  return 0;
}
