#pragma once
// The program's settings: a text file of named sections with Key=Value lines,
// kept in memory, read at first use, written when asked, once a minute when
// its text changed, and at the end. Every part reads and writes its settings
// here, one call per value or through a registered read-or-write callback.
//
// Names are compared exactly (case and blanks count); duplicates may exist and
// every lookup finds the first.
//
// Stored numbers are read range-checked where their owner has a range: a
// hand-edited or damaged file could otherwise wrap a huge number into the
// range (or a negative one into a huge unsigned one) and have it written
// back. A Boolean that holds no number reads as its default, any other
// number as true, however many digits it has.
//
// A file that exists but cannot be read or decoded is reported once; the
// program then works on the defaults and never writes over that file (it says
// so once more when the object ends) until a later load succeeds. Trying
// again at every lookup, as an earlier form did, reported the failure once per
// value, and the save then replaced the user's file with the program's keys.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/uFiles.h"
#include "util/uDFile.h"
#include "util/uDateTime.h"

namespace lentiva {

using TKeys = std::vector<TStringPair>;

struct TIniSection {
  std::u16string Name; // without brackets
  TKeys Keys;          // in file order
  int32_t KeyCount() const { return int32_t(Keys.size()); }
};
using PIniSection = TIniSection*;

// The identifiers of an enumeration, for the settings file and the log; the
// key of RWEnum is TypeName without its leading "T".
struct TEnumTypeInfo {
  const char16_t* TypeName;
  const char16_t* const* Names;
  int Count;
};

// A part's settings callback: Save false reads its values, Save true stores them.
using TRWOptions = std::function<void(bool Save)>;

class TDIniFile : public TDFile {
public:
  explicit TDIniFile(const std::u16string& FileName);
  // Writes the file when anything is unsaved; calls no callback.
  ~TDIniFile() override;

  bool FileSaved() const { return FFileSaved; }
  int32_t SectionCount();

  // Takes FileName when it is not empty, then loads (a missing file reads as
  // empty). False when the file exists but cannot be read or decoded; the
  // contents are then empty and count as loaded.
  bool LoadFromFile(const std::u16string& FileName = u"");
  // Empties everything; marks the contents loaded and unsaved.
  void FreeData();
  // Writes the file when its text differs from the contents; false on failure
  // and for a file that could not be read.
  bool Save();
  // The file exists but could not be read or decoded at the last load.
  bool Unreadable() const { return FUnreadable; }

  // Owner identifies the callback, for the log and for UnregisterRW.
  // Registering reads the part's values at once; unregistering stores them.
  void RegisterRW(const void* Owner, const TRWOptions& Callback);
  void UnregisterRW(const void* Owner);
  // False: drops the contents (re-read at the next access) and lets every
  // part re-read; true: every part stores, then the file is written.
  void RWAll(bool Save) override;
  // "<file> has been modified <date> outside of the application. Reload it?"
  TMessageButton AskReload(const TWatchedFile& Entry) override;

  void AddSection(const std::u16string& Section);
  void EmptySection(const std::u16string& Section);
  void DeleteSection(const std::u16string& Section);
  void DeleteValue(const std::u16string& Section, const std::u16string& Ident);
  void AddValue(int32_t SectionIndex, const std::u16string& Ident);
  int32_t GetSectionIndex(const std::u16string& Section);
  bool SectionExists(const std::u16string& Section);
  PIniSection GetSection(const std::u16string& Section);
  std::u16string GetSectionName(int32_t SectionIndex);
  int32_t GetValueIndex(int32_t SectionIndex, const std::u16string& Ident);
  int32_t GetValueIndex(const TIniSection* Section, const std::u16string& Ident);
  bool ValueExists(const std::u16string& Section, const std::u16string& Ident);
  std::u16string GetKeyValue(int32_t SectionIndex, int32_t ValueIndex);
  // Name=Value per key of the section, in file order.
  void ReadSection(const std::u16string& Section, std::vector<std::u16string>& Strings);

  std::u16string ReadString(const std::u16string& Section, const std::u16string& Ident,
                            const std::u16string& Default);
  void WriteString(const std::u16string& Section, const std::u16string& Ident,
                   const std::u16string& Value);
  bool ReadBool(const std::u16string& Section, const std::u16string& Ident, bool Default);
  void WriteBool(const std::u16string& Section, const std::u16string& Ident, bool Value);
  int32_t ReadNum(const std::u16string& Section, const std::u16string& Ident, int32_t Default);
  int64_t ReadNum(const std::u16string& Section, const std::u16string& Ident, int64_t Default);
  // Throws EConvertError for text the number reader rejects.
  long double ReadNum(const std::u16string& Section, const std::u16string& Name,
                      long double Default);
  void WriteNum(const std::u16string& Section, const std::u16string& Ident, int32_t Value);
  void WriteNum(const std::u16string& Section, const std::u16string& Ident, int64_t Value);
  void WriteNum(const std::u16string& Section, const std::u16string& Name, long double Value);
  // Whether a value being saved goes into the file: not when it is its
  // default and the file does not hold the key yet, so that the file keeps
  // what the user chose, not every default (reading gives the default).
  bool Storing(const std::u16string& Section, const std::u16string& Ident, bool IsDefault);
  // Range-checked: a missing key, an empty value or one without digits gives
  // Default; a number outside Min..Max, however many digits it has, gives
  // the bound it passed (never a value wrapped into the range).
  int64_t ReadNum(const std::u16string& Section, const std::u16string& Ident, int64_t Min,
                  int64_t Default, int64_t Max);
  // The same in one call: reading takes Value as the default; writing
  // stores Value within the range too. (The 64-bit extremes are written as
  // the out-of-range text, so a range that must come back ends short of them.)
  template <class T>
  void RWNum(const std::u16string& Section, const std::u16string& Ident, T& Value, T Min, T Max,
             bool Save) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(int64_t) &&
                      !(std::is_unsigned_v<T> && sizeof(T) == sizeof(int64_t)),
                  "integers that int64_t holds");
    if (Save)
      WriteNum(Section, Ident, int64_t(Value < Min ? Min : Value > Max ? Max : Value));
    else
      Value = T(ReadNum(Section, Ident, int64_t(Min), int64_t(Value), int64_t(Max)));
  }
  TDateTime ReadDate(const std::u16string& Section, const std::u16string& Ident, TDateTime Default);
  void WriteDate(const std::u16string& Section, const std::u16string& Ident, TDateTime Value);
  TDateTime ReadTime(const std::u16string& Section, const std::u16string& Ident, TDateTime Default);
  void WriteTime(const std::u16string& Section, const std::u16string& Ident, TDateTime Value);
  // A missing key reads as 0, an empty value as Default.
  TDateTime ReadDateTime(const std::u16string& Section, const std::u16string& Ident,
                         TDateTime Default);
  void WriteDateTime(const std::u16string& Section, const std::u16string& Ident, TDateTime Value);

  // Read or write in one call: Save true writes Value, Save false reads the
  // key with Value as the default and stores the result in Value.
  void RWString(const std::u16string& Section, const std::u16string& Ident, std::u16string& Value,
                bool Save);
  void RWFileName(const std::u16string& Section, const std::u16string& Ident, std::u16string& Value,
                  bool Save);
  // Kept on one line in escaped form; a missing key leaves Value unchanged.
  void RWMultilineString(const std::u16string& Section, const std::u16string& Ident,
                         std::u16string& Value, bool Save);
  void RWBool(const std::u16string& Section, const std::u16string& Ident, bool& Value, bool Save);
  // A byte Boolean whose true has all bits set; stored as 0 or 1.
  void RWByteBool(const std::u16string& Section, const std::u16string& Ident, uint8_t& Value,
                  bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, int8_t& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, uint8_t& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, int16_t& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, uint16_t& Value,
             bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, int32_t& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, uint32_t& Value,
             bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, int64_t& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, float& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, double& Value, bool Save);
  void RWNum(const std::u16string& Section, const std::u16string& Ident, long double& Value,
             bool Save);
  // An enumeration held in one byte, stored by identifier under the type's name.
  void RWEnum(const std::u16string& Section, const TEnumTypeInfo& TypeInfo, uint8_t& Value,
              bool Save);
  // The same under a key of the caller's (menu items keep theirs by name).
  void RWEnum(const std::u16string& Section, const std::u16string& Ident,
              const TEnumTypeInfo& TypeInfo, uint8_t& Value, bool Save);
  template <class E>
  void RWEnum(const std::u16string& Section, const TEnumTypeInfo& TypeInfo, E& Value, bool Save) {
    static_assert(sizeof(E) == 1, "RWEnum takes enumerations held in one byte");
    uint8_t v = uint8_t(Value);
    RWEnum(Section, TypeInfo, v, Save);
    Value = E(v);
  }
  // A point as X;Y; any type with 32-bit X and Y members.
  void RWPoint(const std::u16string& Section, const std::u16string& Ident, int32_t& X, int32_t& Y,
               bool Save);
  template <class P>
  void RWPoint(const std::u16string& Section, const std::u16string& Ident, P& Value, bool Save) {
    RWPoint(Section, Ident, Value.X, Value.Y, Save);
  }
  void RWDate(const std::u16string& Section, const std::u16string& Ident, TDateTime& Value,
              bool Save);
  void RWTime(const std::u16string& Section, const std::u16string& Ident, TDateTime& Value,
              bool Save);
  void RWDateTime(const std::u16string& Section, const std::u16string& Ident, TDateTime& Value,
                  bool Save);
  // LineCount and Line0, Line1, ...; reading appends to Val.
  void RWStrings(const std::u16string& Section, std::vector<std::u16string>& Val, bool Save);
  // Count and 0, 1, ...; Ident is not used.
  void RWFileNames(const std::u16string& Section, const std::u16string& Ident,
                   std::vector<std::u16string>& Values, bool Save);

  std::u16string RWStringF(const std::u16string& Section, const std::u16string& Ident,
                           const std::u16string& SaveVal, const std::u16string& DefVal, bool Save);
  int32_t RWSGF(const std::u16string& Section, const std::u16string& Ident, int32_t SaveVal,
                int32_t DefVal, bool Save);
  bool RWBGF(const std::u16string& Section, const std::u16string& Ident, bool SaveVal, bool DefVal,
             bool Save);
  long double RWFGF(const std::u16string& Section, const std::u16string& Ident, long double SaveVal,
                    long double DefVal, bool Save);

private:
  struct TRegistered {
    const void* Owner;
    TRWOptions Callback;
  };

  void EnsureLoaded();
  bool SaveToFile(const std::u16string& FileName);
  void AddLines(const std::u16string& Text);
  std::u16string ContentsText() const;
  // The value of the first such key, or null.
  const std::u16string* FindValue(const std::u16string& Section, const std::u16string& Ident);
  void CallAll(bool Save);

  bool FInMemory = false;
  bool FFileSaved = true;
  bool FUnreadable = false;
  std::vector<TIniSection> FSections;
  std::vector<TRegistered> FRWList;
};

// The application's settings; null outside start-up to shutdown.
extern TDIniFile* AppSettings;

// The integer reading of the settings file: commas removed, blanks and tabs
// skipped, a run of signs, then digits up to the first other character,
// wrapping modulo 2^64; no digits give 0.
int64_t ReadSettingsInt(const std::u16string& Text);
// Whether the integer reading finds digits in Text.
bool SettingsIntHasDigits(const std::u16string& Text);
// The same reading range-checked: no digits give Default, a number outside
// Min..Max the bound it passed.
int64_t ReadSettingsInt(const std::u16string& Text, int64_t Min, int64_t Default, int64_t Max);
// The settings key of a control: a leading DBUTTON, BUTTON, COMBOBOX, EDIT or
// MEMO removed (any case, first match), else trailing digits and one "_"
// before them (ComboBoxThreads gives Threads, CheckBox1 gives CheckBox).
std::u16string ControlNameToText(const std::u16string& Name);
// The settings key of a menu item: trailing digits and one "_" before them removed.
std::u16string MenuItemNameToText(const std::u16string& Name);

} // namespace lentiva
