/*
 * Describes options by tables of TOption and keeps their current values in a parallel TParam
 * array, one entry per option at the same index. InitOptionNames fills the names, DefaultParams
 * sets every value to its default, and RWOptionValues reads or writes a whole table in one section
 * of a TDIniFile, choosing by kind which member of TParam is used. Choice options travel in the
 * file as their choice text through ParamToStr and StrToParam. Any kind beyond vsColor throws
 * std::logic_error.
 */
#include "framework/uOptions.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"

namespace lentiva {

// Indexed by TVisualStyle, in the enum's order.
const char16_t* const VisualStyleNames[VisualStyleCount] = {
    u"vsCheck",    u"vsSpin",      u"vsFloat",   u"vsCombo", u"vsButton", u"vsString",
    u"vsFilename", u"vsDirectory", u"vsStrings", u"vsTime",  u"vsColor",  u"vsUnknown"};

namespace {

// noreturn lets the switches below end in it without a return after default.
[[noreturn]] void InvalidType() {
  throw std::logic_error("Invalid option type.");
}

} // namespace

std::vector<std::u16string> OptionChoices(const std::u16string& List) {
  std::vector<std::u16string> items;
  size_t start = 0;
  for (;;) {
    const size_t tab = List.find(u'\t', start);
    // An npos count takes the rest of the text: "Low\tHigh" gives {"Low", "High"}, an empty list
    // gives one empty choice, and a trailing tab gives a last empty choice.
    items.push_back(List.substr(start, tab == std::u16string::npos ? tab : tab - start));
    if (tab == std::u16string::npos) break;
    start = tab + 1;
  }
  return items;
}

void InitOptionNames(const char16_t* const* Names, POptions Options, int High) {
  for (int i = 0; i <= High; ++i) {
    const std::u16string name = Names[i];
    // The first two characters are dropped, so "abSpeed" becomes "Speed"; a name of two characters
    // or fewer gives an empty key.
    Options[i].Name = name.size() > 2 ? name.substr(2) : std::u16string();
    if (Options[i].Typ == vsColor) {
      // Any range given in the table is replaced for colours.
      Options[i].Minimum = std::numeric_limits<int32_t>::min();
      Options[i].Maximum = std::numeric_limits<int32_t>::max();
    }
  }
}

void SetDefaultParam(const TOption& Option, TParam& Param) {
  switch (Option.Typ) {
  case vsCheck:
    // True is stored as -1, all bits set.
    Param.Num = Option.Default ? -1 : 0;
    break;
  case vsFloat:
    Param.Float = Option.Default;
    break;
  case vsButton:
    break;
  case vsString:
  case vsFilename:
  case vsDirectory:
  case vsStrings:
    Param.Str = Option.DefaultStr;
    break;
  case vsSpin:
  case vsCombo:
  case vsTime:
  case vsColor:
    Param.Num = Option.Default;
    break;
  default:
    InvalidType();
  }
}

void DefaultParams(const TOption* Options, int Count, PParams Params) {
  for (int i = 0; i < Count; ++i) SetDefaultParam(Options[i], Params[i]);
}

bool IsDefaultParam(const TOption& Option, const TParam& Param) {
  switch (Option.Typ) {
  case vsCheck:
    // Check values compare as true or false only, so 1 read from a file and a default of -1 both
    // count as default.
    return (Param.Num == 0) == (Option.Default == 0);
  case vsFloat:
    return Param.Float == Option.Default;
  case vsButton:
    return true;
  case vsString:
  case vsFilename:
  case vsDirectory:
  case vsStrings:
    return Param.Str == Option.DefaultStr;
  case vsSpin:
  case vsCombo:
  case vsTime:
  case vsColor:
    return Param.Num == Option.Default;
  default:
    InvalidType();
  }
}

std::u16string ParamToStr(const TOption& Option, const TParam& Param) {
  const auto items = OptionChoices(Option.DefaultStr);
  // An index within the choices gives its text: with "Off\tOn", Num 1 gives "On" and Num 5 gives
  // "5".
  if (Param.Num >= 0 && size_t(Param.Num) < items.size()) return items[size_t(Param.Num)];
  return Int64ToText(Param.Num, ofIO);
}

int32_t StrToParam(const TOption& Option, const std::u16string& Text) {
  const auto items = OptionChoices(Option.DefaultStr);
  // The match is exact and case-sensitive; otherwise TextToInt converts the text with the option's
  // range and default.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == Text) return int32_t(i);
  return TextToInt(Text, ifIO, Option.Minimum, Option.Default, Option.Maximum, 1, nullptr);
}

void RWOptionValues(const TOption* Options, int Count, PParams Params, bool Save,
                    const std::u16string& Section, TDIniFile& IniFile) {
  for (int i = 0; i < Count; ++i) {
    const TOption& o = Options[i];
    TParam& p = Params[i];
    // On saving, Storing is told whether the value is the default and decides whether the key is
    // written. A kind beyond vsColor is not asked and reaches the throw below.
    if (Save && o.Typ <= vsColor && !IniFile.Storing(Section, o.Name, IsDefaultParam(o, p)))
      continue;
    switch (o.Typ) {
    case vsFloat:
      // Set before reading so that the default stays when the file gives no value.
      if (!Save) p.Float = o.Default;
      IniFile.RWNum(Section, o.Name, p.Float, Save);
      break;
    case vsCombo:
      if (Save) {
        IniFile.WriteString(Section, o.Name, ParamToStr(o, p));
      } else {
        // A missing or unreadable choice falls back to the default rather
        // than failing the whole settings reading.
        try {
          p.Num = StrToParam(o, IniFile.ReadString(Section, o.Name, u""));
        } catch (const EConvertError&) {
          p.Num = o.Default;
        }
      }
      break;
    case vsButton:
      break;
    case vsString:
    case vsFilename:
    case vsDirectory:
      if (!Save) p.Str = o.DefaultStr;
      IniFile.RWString(Section, o.Name, p.Str, Save);
      break;
    case vsStrings:
      if (!Save) p.Str = o.DefaultStr;
      IniFile.RWMultilineString(Section, o.Name, p.Str, Save);
      break;
    case vsCheck:
      // The lowest bit of the number as written (wrapping keeps it); the
      // default for text that holds no number.
      if (Save) {
        IniFile.WriteNum(Section, o.Name, p.Num);
      } else {
        const std::u16string text = IniFile.ReadString(Section, o.Name, u"");
        // For example, "3" gives 1, "-2" gives 0, and "abc" gives 1 or 0 depending on whether the
        // default is non-zero; true is read back as 1, not -1.
        p.Num = SettingsIntHasDigits(text) ? int32_t(ReadSettingsInt(text) & 1) : o.Default != 0;
      }
      break;
    case vsSpin:
    case vsTime:
    case vsColor:
      // Clamped to the range however large the number, as the options
      // dialog does; the default for text that holds no number.
      if (!Save) p.Num = o.Default;
      // The lower bound is the smaller of Minimum and Maximum, so a table with Minimum 10 and
      // Maximum 5 gives the range 5 to 5.
      IniFile.RWNum(Section, o.Name, p.Num, std::min(o.Minimum, o.Maximum), o.Maximum, Save);
      break;
    default:
      throw std::logic_error("Invalid option visual style.");
    }
  }
}

} // namespace lentiva
