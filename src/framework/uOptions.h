#pragma once
// Options described by tables: each entry names an option, its kind, default
// and range; a parallel array holds the current values. One call stores or
// restores a whole table in a section of the settings file.
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

class TDIniFile;

enum TVisualStyle : uint8_t {
  vsCheck,
  vsSpin,
  vsFloat,
  vsCombo,
  vsButton,
  vsString,
  vsFilename,
  vsDirectory,
  vsStrings,
  vsTime,
  vsColor,
  vsUnknown
};
constexpr int VisualStyleCount = 12;
extern const char16_t* const VisualStyleNames[VisualStyleCount];

struct TOption {
  std::u16string Name; // the settings key; the label after inserting blanks
  TVisualStyle Typ;
  int32_t Default;
  int32_t Minimum;
  int32_t Maximum;
  // The default of the text kinds; for vsCombo the choices separated by tabs.
  std::u16string DefaultStr;
  // What the options dialog says of the option before its default, where
  // the name alone does not say enough.
  std::u16string Hint = {};
  // The platform cannot do what the option asks: the options dialog does not
  // offer it; its value is still stored.
  bool Hidden = false;
};
using POptions = TOption*;

// The current value of one option. Num serves check (true is all bits set),
// number, choice (index plus Minimum), duration and colour; Float serves
// vsFloat; Str the text kinds.
struct TParam {
  std::u16string Str;
  union {
    int32_t Num;
    bool Bool;
    double Float;
  };
  TParam() : Float(0) {}
};
using PParams = TParam*;

// The choices of a list option: its DefaultStr split at tabs.
std::vector<std::u16string> OptionChoices(const std::u16string& List);

// Names[i] without its two-letter prefix becomes Options[i].Name for i in
// 0..High; a colour option gets the whole 32-bit range.
void InitOptionNames(const char16_t* const* Names, POptions Options, int High);

// Throws std::logic_error("Invalid option type.") for a kind beyond vsColor.
void SetDefaultParam(const TOption& Option, TParam& Param);
void DefaultParams(const TOption* Options, int Count, PParams Params);
bool IsDefaultParam(const TOption& Option, const TParam& Param);

// Reads (Save false) or writes every option of the table under its name in
// Section. Throws std::logic_error("Invalid option visual style.") for a kind
// beyond vsColor.
//
// Unlike the table storage of old: an option that holds its default is
// written only where the file holds its key already, so a first run does not
// fill the file with defaults; numbers are read range-checked (the option's
// range, however many digits; its default for text that is no number, also
// for a check box, which keeps the lowest bit of a number).
void RWOptionValues(const TOption* Options, int Count, PParams Params, bool Save,
                    const std::u16string& Section, TDIniFile& IniFile);

// The choice text at index Num of a choice list, or Num in decimal beyond it.
std::u16string ParamToStr(const TOption& Option, const TParam& Param);
// The index of the choice equal to Text; otherwise Text read as an integer
// (rejected text raises EConvertError).
int32_t StrToParam(const TOption& Option, const std::u16string& Text);

} // namespace lentiva
