#pragma once
// Numbers, byte counts, durations and dates as text. Every call takes an output
// form: the fixed machine form for files (ofIO), the same with thousand
// separators (ofGrouped), or the user's locale (ofDisplay).
#include <cstdint>
#include <string>

#include "util/uDateTime.h"
#include "util/uIOText.h"

namespace lentiva {

// Any value other than ofIO and ofDisplay behaves as ofGrouped.
enum TOutputFormat : uint8_t { ofIO, ofGrouped, ofDisplay };
extern const char16_t* const OutputFormatNames[3];

// The layout of a duration in MsToText.
enum TTimeDisplay : uint8_t { tdSeconds, tdOptionalHours, tdHours, tdTwoDigitHours, tdDays };
extern const char16_t* const TimeDisplayNames[5];

// How numbers are written: the radix and separator switches callers change
// around a call, and the user's locale.
struct TNumberFormat {
  // The radix digits are written in (2 to 36; a value outside is taken as
  // 10). Callers change it around a call on the user-interface thread and set
  // it back.
  uint8_t NumericBase = 10;
  // While false no form writes a thousand separator (cleared around
  // hexadecimal output).
  bool UseThousandSeparator = true;

  // The user's locale, read once at start-up by ReadLocaleFormats.
  std::u16string LocaleDecimalSeparator = u".";
  std::u16string LocaleThousandSeparator = u",";
  int32_t LocaleGroup1 = 0; // digits per group of the integer part; 0: none
  int32_t LocaleGroup2 = 0; // digits per group of the fraction part; 0: none
  std::u16string LocaleNegativeSign = u"-";
  // 0 "(1)", 1 "-1", 2 "- 1", 3 "1-", 4 "1 -"; other values as 1.
  int32_t LocaleNegativeMode = 1;
  // 1 writes a "0" before a decimal separator that starts the number.
  int32_t LocaleLeadingZero = 2;
  std::u16string LocaleListSeparator = u";";
  std::u16string LocaleTimeSeparator = u":";
  // strftime patterns of the locale's short date and long time.
  std::string LocaleShortDateFormat = "%Y-%m-%d";
  std::string LocaleLongTimeFormat = "%H:%M:%S";
};
extern TNumberFormat NumberFormat;

inline constexpr char16_t UnknownText[] = u"unknown";

// Decimals: the last |Decimals| digits of the value lie right of the decimal
// separator; a positive count writes exactly that many fraction digits, a
// negative one drops trailing zeros (and the separator with the last of them).
// Both ends of the 64-bit range give "Out of 64-bit range".
std::u16string NumToText(int64_t Value, int32_t Decimals, TOutputFormat Format);
std::u16string IntToText(int32_t Value, TOutputFormat Format);
std::u16string IntToText(int32_t Value, int32_t Decimals, TOutputFormat Format);
std::u16string Int64ToText(int64_t Value, TOutputFormat Format);
// The value through a picture mask of "0", "#", ".", ",", blank, "+" and "-".
std::u16string NumToMask(int64_t Value, const std::u16string& Mask);
// The shortest decimal form, with rounding noise in the last digits removed.
std::u16string RealToText(long double Value, TOutputFormat Format);
// A size with a power-of-two unit ("1.5 KiB", "1 byte").
std::u16string BytesToText(int64_t Value, TOutputFormat Format);
void MsToParts(int64_t Value, uint32_t& Hour, uint32_t& Minute, uint32_t& Second,
               uint32_t& MilliSecond);
std::u16string MsToText(int64_t Value, TTimeDisplay Mode, int32_t Decimals, bool FixedWidth,
                        TOutputFormat Format);
std::u16string YMDToText(uint16_t Year, uint16_t Month, uint16_t Day);
// Empty for 0; "unknown" outside the calendar.
std::u16string DateToText(TDateTime Value, TOutputFormat Format);
// The time of day of Value.
std::u16string TimeToText(TDateTime Value, int32_t Decimals, TOutputFormat Format);
// Date, blank, time; empty for 0.
std::u16string DateTimeToText(TDateTime Value, int32_t Decimals, TOutputFormat Format);
void ApplyNegativeSign(std::u16string& Text, TOutputFormat Format);
std::u16string DigitsInBase(uint64_t Value);

// Fills the locale variables from the user's locale (LC_NUMERIC and LC_TIME);
// an item that cannot be read takes its fallback. Runs once at start-up.
void ReadLocaleFormats();
// A grouping text "G1;G2;...": G1 from the part before the first ";" (3 when
// not a number), G2 from the part after it (0 when not a number).
void ParseLocaleGrouping(const std::u16string& Text, int32_t& Group1, int32_t& Group2);
// A C-library grouping string in the "G1;G2;...;0" text form ("0": none).
std::u16string LocaleGroupingText(const char* Grouping);

} // namespace lentiva
