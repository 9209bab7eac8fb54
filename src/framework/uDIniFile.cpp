/*
 * Keeps a settings file in memory as an ordered list of sections, each an ordered list of
 * name/value pairs, and offers typed reads and writes over those texts. The file is read lazily:
 * lookups call EnsureLoaded, which loads it on first use, and Save or the destructor writes it
 * back. Owners register a read/write callback with RegisterRW; it reads its values at once and
 * writes them on UnregisterRW. RWAll writes every owner's values and saves, or reloads the file
 * and lets every owner read again. A file that exists but cannot be read is never written over.
 */
#include "framework/uDIniFile.h"

#include <algorithm>

#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "platform/uUnicode.h"
#include "util/uMessages.h"
#include "util/uStrings.h"

namespace lentiva {

TDIniFile* AppSettings = nullptr;

namespace {

// ASCII-only upper case: letters outside a to z, accented ones included, are returned unchanged.
char16_t UpperChar(char16_t C) {
  return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C;
}

// Case-insensitive for ASCII letters only, so "edit" matches "EDIT" but "é" never matches "É".
bool SameText(const std::u16string& A, const std::u16string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (UpperChar(A[i]) != UpperChar(B[i])) return false;
  return true;
}

// The key of an enumeration: its type's name without the leading "T".
std::u16string EnumKey(const TEnumTypeInfo& TypeInfo) {
  // For example, a type named "TColorMode" gives the key "ColorMode"; a name without a leading T
  // is used as it is.
  std::u16string name = TypeInfo.TypeName;
  if (!name.empty() && name[0] == u'T') name.erase(0, 1);
  return name;
}

} // namespace

// Reads a leading integer the way settings store it. Commas are removed first, then blanks and any
// run of signs are skipped, each '-' flipping the sign, and the digits are read up to the first
// other character. For example, "1,234" gives 1234, "--5" gives 5, "12px" gives 12, and text with
// no digits gives 0.
int64_t ReadSettingsInt(const std::u16string& Text) {
  const std::u16string text = DelChars(Text, u',');
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  for (; i < text.size() && (text[i] == u'+' || text[i] == u'-'); ++i)
    if (text[i] == u'-') negative = !negative;
  // Unsigned arithmetic: digits beyond the range wrap around.
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + (text[i] - u'0');
  return int64_t(negative ? 0 - value : value);
}

// Any digits give a result clamped to 0..1, so only text with no digits at all reaches the default
// of -1. For example, "-5" clamps to 0 and still counts.
bool SettingsIntHasDigits(const std::u16string& Text) {
  return ReadSettingsInt(Text, 0, -1, 1) >= 0;
}

// The clamped form: commas may appear among the blanks, the signs and the digits, and are skipped.
// Text with no digits gives Default. With Min 0, Default 5 and Max 10, "15" gives 10, "-3" gives
// 0, and "" or "x" gives 5.
int64_t ReadSettingsInt(const std::u16string& Text, int64_t Min, int64_t Default, int64_t Max) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t' || Text[i] == u',')) ++i;
  bool negative = false;
  for (; i < Text.size() && (Text[i] == u'+' || Text[i] == u'-' || Text[i] == u','); ++i)
    if (Text[i] == u'-') negative = !negative;
  // Digits beyond the 64-bit range only make the number larger than any bound.
  bool digits = false, huge = false;
  uint64_t value = 0;
  for (; i < Text.size() && ((Text[i] >= u'0' && Text[i] <= u'9') || Text[i] == u','); ++i) {
    if (Text[i] == u',') continue;
    digits = true;
    const unsigned d = unsigned(Text[i] - u'0');
    // The test is made before multiplying, so value never wraps. Once it is set, huge stays set
    // for the remaining digits.
    if (value > (UINT64_MAX - d) / 10)
      huge = true;
    else
      value = value * 10 + d;
  }
  if (!digits) return Default;
  if (negative) {
    // Writing -(value-1)-1 keeps 2^63 in range: it gives INT64_MIN, where -int64_t(value) would
    // overflow. "-0" also gives 0 this way, because value-1 wraps to -1 as a signed value.
    if (huge || value > uint64_t(INT64_MAX) + 1 || -int64_t(value - 1) - 1 < Min) return Min;
    return std::min(-int64_t(value - 1) - 1, Max);
  }
  // Past this test value fits below Max, so the conversion to int64_t cannot change its sign.
  if (huge || value > uint64_t(Max)) return Max;
  return std::max(int64_t(value), Min);
}

// Strips the first listed prefix found at the start of the name, in any ASCII letter case, and
// returns the rest unchanged, so "EditName" gives "Name". Names with no such prefix go to
// MenuItemNameToText.
std::u16string ControlNameToText(const std::u16string& Name) {
  static const char16_t* const prefixes[] = {u"DBUTTON", u"BUTTON", u"COMBOBOX", u"EDIT", u"MEMO"};
  for (const char16_t* prefix : prefixes) {
    const std::u16string p = prefix;
    if (Name.size() >= p.size() && SameText(Name.substr(0, p.size()), p))
      return Name.substr(p.size());
  }
  return MenuItemNameToText(Name);
}

std::u16string MenuItemNameToText(const std::u16string& Name) {
  return DelTrailingDigits(Name);
}

// FInMemory false defers the file read to the first lookup. FFileSaved true keeps the destructor
// from writing a file nothing has changed.
TDIniFile::TDIniFile(const std::u16string& FileName) {
  // Through the name, so the object starts from a re-read with no callbacks yet.
  Open(FileName);
  FInMemory = false;
  FFileSaved = true;
}

// Asks whether to reload a file changed by another program. The message shows the file's last
// write time, and the answer is the button the user chose from Yes, Yes to all, No and No to all.
TMessageButton TDIniFile::AskReload(const TWatchedFile& Entry) {
  return Confirmation(Entry.FileName + u"\nhas been modified " +
                          DateTimeToText(FileTimeToDateTime(Entry.LastWriteTime), 0, ofDisplay) +
                          u" outside of the application\nReload it?",
                      {mbYes, mbYesToAll, mbNo, mbNoToAll});
}

// An unreadable file is left alone, with a warning, so the user's file is not replaced by the
// defaults. Otherwise unsaved changes are written here, and a write that failed earlier is tried
// again.
TDIniFile::~TDIniFile() {
  if (FUnreadable)
    Warning(u"The settings are not saved: the settings file %1 could not be read, so it is left "
            u"as it is.",
            {FFileName});
  else if (!FFileSaved)
    Save();
}

int32_t TDIniFile::SectionCount() {
  EnsureLoaded();
  return int32_t(FSections.size());
}

void TDIniFile::EnsureLoaded() {
  if (!FInMemory) LoadFromFile();
}

// A new file name clears the unreadable mark, since the mark belongs to the old file. A missing
// file loads as empty and counts as success.
bool TDIniFile::LoadFromFile(const std::u16string& FileName) {
  if (!FileName.empty() && FileName != FFileName) {
    FFileName = FileName;
    FUnreadable = false;
  }
  // Loading replaces the contents: keys left from before would shadow the file's.
  FSections.clear();
  // Set before the read, so a failed read still counts as loaded and EnsureLoaded does not retry
  // at each lookup.
  FInMemory = true;
  FFileSaved = true;
  if (!FileExistsEx(FFileName)) {
    FUnreadable = false;
    return true;
  }
  std::u16string text;
  if (!ReadStringFromFile(FFileName, text)) {
    // The file layer has told why. Trying again at every lookup would repeat
    // that for each value, and saving would replace the user's file with
    // the program's keys alone: work on the defaults and leave it alone.
    if (!FUnreadable)
      Warning(u"The settings file %1 cannot be read. The program goes on with its default "
              u"settings and will not write over the file.",
              {FFileName});
    FUnreadable = true;
    return false;
  }
  FUnreadable = false;
  AddLines(text);
  LogAdd(u"Settings read from " + FFileName, mlDebug);
  return true;
}

// Blank lines are skipped, and lines before the first section header are dropped. "[Name]" opens a
// section, and "[Name" without the bracket opens one too. A line is split at its first '=', so
// "a=b=c" gives the name "a" and the value "b=c". A line with no '=' becomes a name with an empty
// value. Blanks are not trimmed, so "Key = 1" gives the name "Key ". A repeated section name adds
// a second section, and lookups find only the first.
void TDIniFile::AddLines(const std::u16string& Text) {
  TIniSection* section = nullptr;
  // The loop depends on ReadToNewLine moving pos past each line it returns.
  int32_t pos = 1;
  while (pos <= int32_t(Text.size())) {
    const std::u16string line = ReadToNewLine(Text, pos);
    if (line.empty()) continue;
    if (line[0] == u'[') {
      std::u16string name = line.substr(1);
      if (!name.empty() && name.back() == u']') name.pop_back();
      FSections.push_back({name, {}});
      section = &FSections.back();
    } else if (section) {
      const size_t eq = line.find(u'=');
      if (eq == std::u16string::npos)
        section->Keys.push_back({line, u""});
      else
        section->Keys.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
  }
}

// The empty contents count as in memory but unsaved, so a later Save would write an empty file
// unless something reloads first.
void TDIniFile::FreeData() {
  FSections.clear();
  FInMemory = true;
  FFileSaved = false;
}

// The text starts with a line break and puts a blank line between sections. Sections A{x=1} and
// B{} give "\r\n[A]\r\nx=1\r\n\r\n[B]\r\n".
std::u16string TDIniFile::ContentsText() const {
  std::u16string text = u"\r\n";
  for (size_t i = 0; i < FSections.size(); ++i) {
    if (i > 0) text += u"\r\n";
    text += u"[" + FSections[i].Name + u"]\r\n";
    for (const auto& key : FSections[i].Keys) text += key.Name + u"=" + key.Value + u"\r\n";
  }
  return text;
}

bool TDIniFile::SaveToFile(const std::u16string& FileName) {
  // Loading first makes a save before any read keep the keys already on disk, instead of writing
  // only the keys set so far.
  EnsureLoaded();
  if (!FileName.empty() && FileName != FFileName) {
    FFileName = FileName;
    FUnreadable = false;
  }
  if (FUnreadable) return false;
  // A failed write leaves the object marked unsaved, so the destructor tries again.
  FFileSaved =
      WriteStringToFile(FFileName, ContentsText(), false, FILE_FLAG_SEQUENTIAL_SCAN, fcUTF8);
  return FFileSaved;
}

bool TDIniFile::Save() {
  return SaveToFile(u"");
}

// A null callback is ignored. The callback is called with false straight away, so the owner reads
// its values as it registers. The same owner may register more than once.
void TDIniFile::RegisterRW(const void* Owner, const TRWOptions& Callback) {
  if (!Callback) return;
  LogAdd(u"RegisterRW " + Int64ToText(int64_t(reinterpret_cast<uintptr_t>(Owner)), ofIO), mlDebug);
  FRWList.push_back({Owner, Callback});
  Callback(false);
}

// Only the first entry of the owner is removed. The callback is copied before the erase destroys
// the entry, then called with true so the owner writes its values. An owner that is not registered
// causes nothing but the log line.
void TDIniFile::UnregisterRW(const void* Owner) {
  LogAdd(u"UnregisterRW " + Int64ToText(int64_t(reinterpret_cast<uintptr_t>(Owner)), ofIO),
         mlDebug);
  for (auto it = FRWList.begin(); it != FRWList.end(); ++it)
    if (it->Owner == Owner) {
      const TRWOptions callback = it->Callback;
      FRWList.erase(it);
      callback(true);
      return;
    }
}

void TDIniFile::CallAll(bool Save) {
  // A copy: a callback may register or unregister others.
  const std::vector<TRegistered> list = FRWList;
  for (const auto& entry : list) entry.Callback(Save);
}

// Saving lets every owner write into memory and then writes the file. Loading drops the contents
// and marks them not loaded, so the first lookup by a callback reads the file again from disk.
void TDIniFile::RWAll(bool Save) {
  if (Save) {
    CallAll(true);
    this->Save();
  } else {
    FreeData();
    FInMemory = false;
    CallAll(false);
  }
}

// Appends even when a section of that name exists; lookups still find the first one.
void TDIniFile::AddSection(const std::u16string& Section) {
  EnsureLoaded();
  FSections.push_back({Section, {}});
}

void TDIniFile::EmptySection(const std::u16string& Section) {
  if (PIniSection s = GetSection(Section)) s->Keys.clear();
}

// Removes only the first section with that name.
void TDIniFile::DeleteSection(const std::u16string& Section) {
  const int32_t index = GetSectionIndex(Section);
  if (index >= 0) FSections.erase(FSections.begin() + index);
}

// A missing section gives a null pointer here, and GetValueIndex turns that into -1, so nothing is
// deleted.
void TDIniFile::DeleteValue(const std::u16string& Section, const std::u16string& Ident) {
  PIniSection s = GetSection(Section);
  const int32_t index = GetValueIndex(s, Ident);
  if (index >= 0) s->Keys.erase(s->Keys.begin() + index);
}

// An index out of range throws std::out_of_range through at().
void TDIniFile::AddValue(int32_t SectionIndex, const std::u16string& Ident) {
  EnsureLoaded();
  FSections.at(size_t(SectionIndex)).Keys.push_back({Ident, u""});
}

// Names are compared exactly, with case, and the first match wins.
int32_t TDIniFile::GetSectionIndex(const std::u16string& Section) {
  EnsureLoaded();
  for (size_t i = 0; i < FSections.size(); ++i)
    if (FSections[i].Name == Section) return int32_t(i);
  return -1;
}

bool TDIniFile::SectionExists(const std::u16string& Section) {
  return GetSectionIndex(Section) >= 0;
}

PIniSection TDIniFile::GetSection(const std::u16string& Section) {
  const int32_t index = GetSectionIndex(Section);
  return index >= 0 ? &FSections[size_t(index)] : nullptr;
}

// A negative index gives an empty name, while an index past the end throws through at().
std::u16string TDIniFile::GetSectionName(int32_t SectionIndex) {
  EnsureLoaded();
  return SectionIndex >= 0 ? FSections.at(size_t(SectionIndex)).Name : std::u16string();
}

int32_t TDIniFile::GetValueIndex(int32_t SectionIndex, const std::u16string& Ident) {
  EnsureLoaded();
  if (SectionIndex < 0 || SectionIndex >= int32_t(FSections.size())) return -1;
  return GetValueIndex(&FSections[size_t(SectionIndex)], Ident);
}

int32_t TDIniFile::GetValueIndex(const TIniSection* Section, const std::u16string& Ident) {
  EnsureLoaded();
  if (!Section) return -1;
  for (size_t i = 0; i < Section->Keys.size(); ++i)
    if (Section->Keys[i].Name == Ident) return int32_t(i);
  return -1;
}

bool TDIniFile::ValueExists(const std::u16string& Section, const std::u16string& Ident) {
  return FindValue(Section, Ident) != nullptr;
}

std::u16string TDIniFile::GetKeyValue(int32_t SectionIndex, int32_t ValueIndex) {
  EnsureLoaded();
  return FSections.at(size_t(SectionIndex)).Keys.at(size_t(ValueIndex)).Value;
}

// Strings is cleared first, so a missing section leaves it empty. Each entry is rebuilt as
// "Name=Value".
void TDIniFile::ReadSection(const std::u16string& Section, std::vector<std::u16string>& Strings) {
  Strings.clear();
  if (const PIniSection s = GetSection(Section))
    for (const auto& key : s->Keys) Strings.push_back(key.Name + u"=" + key.Value);
}

// The pointer goes into FSections. Adding or removing a section or key can invalidate it, so use
// it before any change.
const std::u16string* TDIniFile::FindValue(const std::u16string& Section,
                                           const std::u16string& Ident) {
  PIniSection s = GetSection(Section);
  const int32_t index = GetValueIndex(s, Ident);
  return index >= 0 ? &s->Keys[size_t(index)].Value : nullptr;
}

std::u16string TDIniFile::ReadString(const std::u16string& Section, const std::u16string& Ident,
                                     const std::u16string& Default) {
  const std::u16string* value = FindValue(Section, Ident);
  return value ? *value : Default;
}

void TDIniFile::WriteString(const std::u16string& Section, const std::u16string& Ident,
                            const std::u16string& Value) {
  // GetSectionIndex loads the file before the section is appended. Loading later would clear the
  // new section.
  int32_t s = GetSectionIndex(Section);
  if (s < 0) {
    FSections.push_back({Section, {}});
    s = int32_t(FSections.size()) - 1;
  }
  TKeys& keys = FSections[size_t(s)].Keys;
  const int32_t k = GetValueIndex(s, Ident);
  if (k >= 0)
    keys[size_t(k)].Value = Value;
  else
    keys.push_back({Ident, Value});
  FFileSaved = false;
}

bool TDIniFile::ReadBool(const std::u16string& Section, const std::u16string& Ident, bool Default) {
  // Clamped, a number keeps whether it is 0.
  return ReadNum(Section, Ident, -1, Default ? 1 : 0, 1) != 0;
}

void TDIniFile::WriteBool(const std::u16string& Section, const std::u16string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

// A value with no digits gives 0 here, not Default; only a missing or empty value gives Default.
// The result keeps the low 32 bits, so "4294967297" reads as 1.
int32_t TDIniFile::ReadNum(const std::u16string& Section, const std::u16string& Ident,
                           int32_t Default) {
  const std::u16string* value = FindValue(Section, Ident);
  if (!value || value->empty()) return Default;
  return int32_t(uint32_t(uint64_t(ReadSettingsInt(*value))));
}

int64_t TDIniFile::ReadNum(const std::u16string& Section, const std::u16string& Ident,
                           int64_t Default) {
  const std::u16string* value = FindValue(Section, Ident);
  return !value || value->empty() ? Default : ReadSettingsInt(*value);
}

// A default value is written only over a key that already exists. Otherwise the default stays out
// of the file, and the caller skips the write.
bool TDIniFile::Storing(const std::u16string& Section, const std::u16string& Ident,
                        bool IsDefault) {
  return !IsDefault || ValueExists(Section, Ident);
}

int64_t TDIniFile::ReadNum(const std::u16string& Section, const std::u16string& Ident, int64_t Min,
                           int64_t Default, int64_t Max) {
  const std::u16string* value = FindValue(Section, Ident);
  if (!value || value->empty()) return Default;
  return ReadSettingsInt(*value, Min, Default, Max);
}

// The number is read in the IO input format, bounded to about ±1.1E4932, with Default passed as
// the value to fall back on.
long double TDIniFile::ReadNum(const std::u16string& Section, const std::u16string& Name,
                               long double Default) {
  const std::u16string* value = FindValue(Section, Name);
  if (!value || value->empty()) return Default;
  return TextToReal(*value, ifIO, nullptr, -1.1E4932L, Default, 1.1E4932L);
}

void TDIniFile::WriteNum(const std::u16string& Section, const std::u16string& Ident,
                         int32_t Value) {
  WriteString(Section, Ident, IntToText(Value, ofIO));
}

void TDIniFile::WriteNum(const std::u16string& Section, const std::u16string& Ident,
                         int64_t Value) {
  WriteString(Section, Ident, Int64ToText(Value, ofIO));
}

void TDIniFile::WriteNum(const std::u16string& Section, const std::u16string& Name,
                         long double Value) {
  WriteString(Section, Name, RealToText(Value, ofIO));
}

TDateTime TDIniFile::ReadDate(const std::u16string& Section, const std::u16string& Ident,
                              TDateTime Default) {
  const std::u16string* value = FindValue(Section, Ident);
  return !value || value->empty() ? Default : TextToDate(*value, ifIO);
}

// A zero date is stored as empty text, and empty text reads back as the caller's Default.
void TDIniFile::WriteDate(const std::u16string& Section, const std::u16string& Ident,
                          TDateTime Value) {
  WriteString(Section, Ident, Value == 0 ? u"" : DateToText(Value, ofIO));
}

TDateTime TDIniFile::ReadTime(const std::u16string& Section, const std::u16string& Ident,
                              TDateTime Default) {
  const std::u16string* value = FindValue(Section, Ident);
  return !value || value->empty() ? Default : TextToTime(*value, ifIO);
}

void TDIniFile::WriteTime(const std::u16string& Section, const std::u16string& Ident,
                          TDateTime Value) {
  WriteString(Section, Ident, TimeToText(Value, -3, ofIO));
}

TDateTime TDIniFile::ReadDateTime(const std::u16string& Section, const std::u16string& Ident,
                                  TDateTime Default) {
  const std::u16string* value = FindValue(Section, Ident);
  if (!value) return 0;
  return value->empty() ? Default : TextToDateTime(*value, ifIO);
}

// A zero value is stored as empty text, which the read side turns into Default.
void TDIniFile::WriteDateTime(const std::u16string& Section, const std::u16string& Ident,
                              TDateTime Value) {
  WriteString(Section, Ident, Value == 0 ? u"" : DateTimeToText(Value, -3, ofIO));
}

// A read uses the current value as the default, so a missing key leaves the variable unchanged.
void TDIniFile::RWString(const std::u16string& Section, const std::u16string& Ident,
                         std::u16string& Value, bool Save) {
  if (Save)
    WriteString(Section, Ident, Value);
  else
    Value = ReadString(Section, Ident, Value);
}

void TDIniFile::RWFileName(const std::u16string& Section, const std::u16string& Ident,
                           std::u16string& Value, bool Save) {
  RWString(Section, Ident, Value, Save);
}

// The value is stored escaped and unescaped on the read. A missing key leaves Value unchanged, but
// an empty stored text is read as it stands.
void TDIniFile::RWMultilineString(const std::u16string& Section, const std::u16string& Ident,
                                  std::u16string& Value, bool Save) {
  if (Save)
    WriteString(Section, Ident, AddEscape(Value));
  else if (const std::u16string* value = FindValue(Section, Ident))
    Value = RemoveEscape(*value);
}

void TDIniFile::RWBool(const std::u16string& Section, const std::u16string& Ident, bool& Value,
                       bool Save) {
  if (Save)
    WriteBool(Section, Ident, Value);
  else
    Value = ReadBool(Section, Ident, Value);
}

// Any nonzero byte is stored as 1, and true reads back as 0xFF rather than 1.
void TDIniFile::RWByteBool(const std::u16string& Section, const std::u16string& Ident,
                           uint8_t& Value, bool Save) {
  if (Save)
    WriteBool(Section, Ident, Value != 0);
  else
    Value = ReadBool(Section, Ident, Value != 0) ? 0xFF : 0;
}

namespace {

// The narrow integers travel through the 32-bit forms.
template <class T>
void RWNarrow(TDIniFile& Ini, const std::u16string& Section, const std::u16string& Ident, T& Value,
              bool Save) {
  // The value goes through the 32-bit read and is then converted to T. A uint8_t with "300" stored
  // reads as 44, which is 300 mod 256.
  if (Save)
    Ini.WriteNum(Section, Ident, int32_t(Value));
  else
    Value = T(Ini.ReadNum(Section, Ident, int32_t(Value)));
}

template <class T>
void RWReal(TDIniFile& Ini, const std::u16string& Section, const std::u16string& Ident, T& Value,
            bool Save) {
  if (Save)
    Ini.WriteNum(Section, Ident, static_cast<long double>(Value));
  else
    Value = T(Ini.ReadNum(Section, Ident, static_cast<long double>(Value)));
}

} // namespace

void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, int8_t& Value,
                      bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, uint8_t& Value,
                      bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, int16_t& Value,
                      bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, uint16_t& Value,
                      bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, int32_t& Value,
                      bool Save) {
  RWNarrow(*this, Section, Ident, Value, Save);
}

// Unsigned 32-bit values travel through the 64-bit forms, zero-extended.
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, uint32_t& Value,
                      bool Save) {
  if (Save)
    WriteNum(Section, Ident, int64_t(Value));
  else
    Value = uint32_t(ReadNum(Section, Ident, int64_t(Value)));
}

void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, int64_t& Value,
                      bool Save) {
  if (Save)
    WriteNum(Section, Ident, Value);
  else
    Value = ReadNum(Section, Ident, Value);
}

void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, float& Value,
                      bool Save) {
  RWReal(*this, Section, Ident, Value, Save);
}
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident, double& Value,
                      bool Save) {
  RWReal(*this, Section, Ident, Value, Save);
}
void TDIniFile::RWNum(const std::u16string& Section, const std::u16string& Ident,
                      long double& Value, bool Save) {
  RWReal(*this, Section, Ident, Value, Save);
}

// The key is the type name without its leading T.
void TDIniFile::RWEnum(const std::u16string& Section, const TEnumTypeInfo& TypeInfo, uint8_t& Value,
                       bool Save) {
  RWEnum(Section, EnumKey(TypeInfo), TypeInfo, Value, Save);
}

void TDIniFile::RWEnum(const std::u16string& Section, const std::u16string& Ident,
                       const TEnumTypeInfo& TypeInfo, uint8_t& Value, bool Save) {
  // An ordinal the type has no name for is written as a number, so it survives a save and a read.
  if (Save) {
    WriteString(Section, Ident,
                Value < TypeInfo.Count ? std::u16string(TypeInfo.Names[Value])
                                       : Int64ToText(Value, ofIO));
    return;
  }
  // A missing key leaves Value unchanged. Names match in any ASCII letter case, and a number is
  // taken only if its first character is a digit, so "-1" changes nothing. With Count 5, "3" gives
  // 3 and "7" leaves Value as it is.
  const std::u16string* text = FindValue(Section, Ident);
  if (!text) return;
  for (int i = 0; i < TypeInfo.Count; ++i)
    if (SameText(*text, TypeInfo.Names[i])) {
      Value = uint8_t(i);
      return;
    }
  if (text->empty() || (*text)[0] < u'0' || (*text)[0] > u'9') return;
  // A number beyond the type's values keeps the variable as it is.
  const int64_t ordinal = ReadSettingsInt(*text);
  if (ordinal >= 0 && ordinal < TypeInfo.Count) Value = uint8_t(ordinal);
}

void TDIniFile::RWPoint(const std::u16string& Section, const std::u16string& Ident, int32_t& X,
                        int32_t& Y, bool Save) {
  if (Save) {
    WriteString(Section, Ident, Int64ToText(X, ofIO) + u";" + Int64ToText(Y, ofIO));
    return;
  }
  // "120;-40" reads as X 120 and Y -40, since the first read stops at the semicolon. Text without
  // a semicolon sets Y to 0, and a missing key keeps both values. Each coordinate keeps the low 32
  // bits of what it reads.
  const std::u16string* text = FindValue(Section, Ident);
  if (!text) return;
  const size_t semicolon = text->find(u';');
  X = int32_t(ReadSettingsInt(*text));
  Y = semicolon == std::u16string::npos ? 0 : int32_t(ReadSettingsInt(text->substr(semicolon + 1)));
}

void TDIniFile::RWDate(const std::u16string& Section, const std::u16string& Ident, TDateTime& Value,
                       bool Save) {
  if (Save)
    WriteDate(Section, Ident, Value);
  else
    Value = ReadDate(Section, Ident, Value);
}

void TDIniFile::RWTime(const std::u16string& Section, const std::u16string& Ident, TDateTime& Value,
                       bool Save) {
  if (Save)
    WriteTime(Section, Ident, Value);
  else
    Value = ReadTime(Section, Ident, Value);
}

void TDIniFile::RWDateTime(const std::u16string& Section, const std::u16string& Ident,
                           TDateTime& Value, bool Save) {
  if (Save)
    WriteDateTime(Section, Ident, Value);
  else
    Value = ReadDateTime(Section, Ident, Value);
}

// The save writes LineCount and Line0, Line1 and so on. It then deletes Line keys from the new
// count upward until the first gap, so a shorter list leaves no stale lines behind.
void TDIniFile::RWStrings(const std::u16string& Section, std::vector<std::u16string>& Val,
                          bool Save) {
  if (Save) {
    WriteNum(Section, u"LineCount", int32_t(Val.size()));
    for (size_t i = 0; i < Val.size(); ++i)
      WriteString(Section, u"Line" + Int64ToText(int64_t(i), ofIO), Val[i]);
    for (int64_t n = int64_t(Val.size()); ValueExists(Section, u"Line" + Int64ToText(n, ofIO)); ++n)
      DeleteValue(Section, u"Line" + Int64ToText(n, ofIO));
    return;
  }
  // Without the key nothing is added; a count beyond the section's keys is
  // damage and is cut to them, so a broken file cannot exhaust memory.
  if (!ValueExists(Section, u"LineCount")) return;
  const PIniSection s = GetSection(Section);
  const int32_t count =
      std::min(ReadNum(Section, u"LineCount", int32_t(Val.size())), s->KeyCount());
  // Lines are appended to what Val already holds; the list is not cleared first. The section
  // exists here, because ValueExists found LineCount in it.
  for (int32_t i = 0; i < count; ++i)
    Val.push_back(ReadString(Section, u"Line" + Int64ToText(i, ofIO), u""));
}

// The keys are "Count", "0", "1" and so on; the second parameter is not used. Saving a shorter
// list leaves the old higher-numbered keys in place.
void TDIniFile::RWFileNames(const std::u16string& Section, const std::u16string&,
                            std::vector<std::u16string>& Values, bool Save) {
  if (Save) {
    WriteNum(Section, u"Count", int32_t(Values.size()));
    for (size_t i = 0; i < Values.size(); ++i)
      WriteString(Section, Int64ToText(int64_t(i), ofIO), Values[i]);
    return;
  }
  const PIniSection s = GetSection(Section);
  // A missing section or a negative count gives an empty list. Unlike RWStrings, Values is
  // resized, which replaces its old contents.
  const int32_t count =
      s ? std::clamp(ReadNum(Section, u"Count", int32_t(0)), 0, s->KeyCount()) : 0;
  Values.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    Values[size_t(i)] = ReadString(Section, Int64ToText(i, ofIO), u"");
}

// Used as x = RWStringF(..., x, default, Save), one expression covers both directions: a read
// returns the stored text or DefVal, and a save writes SaveVal and returns it unchanged.
std::u16string TDIniFile::RWStringF(const std::u16string& Section, const std::u16string& Ident,
                                    const std::u16string& SaveVal, const std::u16string& DefVal,
                                    bool Save) {
  if (!Save) return ReadString(Section, Ident, DefVal);
  WriteString(Section, Ident, SaveVal);
  return SaveVal;
}

// Same pattern for 32-bit integers. A stored value with no digits reads as 0, not DefVal.
int32_t TDIniFile::RWSGF(const std::u16string& Section, const std::u16string& Ident,
                         int32_t SaveVal, int32_t DefVal, bool Save) {
  if (!Save) return ReadNum(Section, Ident, DefVal);
  WriteNum(Section, Ident, SaveVal);
  return SaveVal;
}

// Same pattern for booleans, where any stored nonzero number reads as true.
bool TDIniFile::RWBGF(const std::u16string& Section, const std::u16string& Ident, bool SaveVal,
                      bool DefVal, bool Save) {
  if (!Save) return ReadBool(Section, Ident, DefVal);
  WriteBool(Section, Ident, SaveVal);
  return SaveVal;
}

// Same pattern for reals, read through the long double form with its range bounds.
long double TDIniFile::RWFGF(const std::u16string& Section, const std::u16string& Ident,
                             long double SaveVal, long double DefVal, bool Save) {
  if (!Save) return ReadNum(Section, Ident, DefVal);
  WriteNum(Section, Ident, SaveVal);
  return SaveVal;
}

} // namespace lentiva
