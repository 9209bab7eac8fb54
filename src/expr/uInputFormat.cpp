/*
 * Turns entry-field or settings text into checked numbers, durations, dates and times. Numeric
 * reads go through a TDParser whose separators SetParserFormat chooses: the locale's for
 * ifDisplay, "." and "," otherwise. TextToReal runs the expression reader and either fills the
 * caller's message list or throws EConvertError. The integer forms scale their bounds by a
 * denominator, read the text as a real and round back. Date and time text in ifDisplay form is
 * matched with strptime against the locale patterns, while the ifIO forms are split by hand on
 * separators, digit counts and colons.
 */
#include "expr/uInputFormat.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "expr/uOutputFormat.h"
#include "platform/uUnicode.h"
#include "util/uStrings.h"

namespace lentiva {

EConvertError::EConvertError(const std::u16string& Text)
    : std::runtime_error(ToUtf8(Text)), Text(Text) {}

void SetParserFormat(TDParser& Parser, TInputFormat InputFormat) {
  Parser.InputFormat = InputFormat;
  if (InputFormat == ifDisplay) {
    // Only the first character of each locale separator is used; an empty locale string leaves the
    // separator empty.
    Parser.DecimalSep = NumberFormat.LocaleDecimalSeparator.substr(0, 1);
    Parser.ThousandSep = NumberFormat.LocaleThousandSeparator.substr(0, 1);
  } else {
    Parser.DecimalSep = u".";
    Parser.ThousandSep = u",";
  }
}

long double TextToReal(std::u16string_view Line, TInputFormat InputFormat,
                       TParserMessages* Messages, long double MinVal, long double DefVal,
                       long double MaxVal) {
  std::unique_ptr<TParserMessages> own;
  // Without a caller's list, messages go to a private list so they can all be thrown together at
  // the end.
  if (!Messages) own = std::make_unique<TParserMessages>();
  long double result;
  {
    TDParser parser(Line);
    SetParserFormat(parser, InputFormat);
    parser.Messages = Messages ? Messages : own.get();
    result = parser.ReadFA(MinVal, DefVal, MaxVal);
    // A caller's list also collects the end-of-reading checks; our own does not.
    if (own) parser.Messages = nullptr;
  }
  // The throw comes after the block has closed, so the parser is already destroyed. Any message at
  // all makes the conversion fail, even one where the reader fell back to the default.
  if (own && own->Count() > 0) throw EConvertError(own->ToString());
  return result;
}

namespace {

// The common part of the integer conversions: T is the integer type.
template <typename T>
T TextToScaled(std::u16string_view Line, TInputFormat InputFormat, TParserMessages* Messages,
               T MinVal, T DefVal, T MaxVal, T Denominator) {
  // A zero denominator would turn every bound into an infinity.
  const long double d = Denominator == 0 ? 1.0L : (long double)Denominator;
  // The bounds are divided so the text is read in the reduced unit. With Denominator 10 and MaxVal
  // 1000 the reader's upper bound is 100, and a typed 12.34 becomes 123.4, which rounds to 123.
  const long double r = TextToReal(Line, InputFormat, Messages, MinVal / d, DefVal / d, MaxVal / d);
  const int64_t v = RoundHalfAway64(r * d);
  // For the 32-bit types the 64-bit value is clamped to the type's range instead of wrapping;
  // int64_t takes v as it is.
  if constexpr (sizeof(T) < sizeof(int64_t)) {
    if (v < int64_t(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v > int64_t(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  }
  return T(v);
}

} // namespace

int32_t TextToInt(std::u16string_view Line, TInputFormat InputFormat, int32_t MinVal,
                  int32_t DefVal, int32_t MaxVal, int32_t Denominator, TParserMessages* Messages) {
  return TextToScaled<int32_t>(Line, InputFormat, Messages, MinVal, DefVal, MaxVal, Denominator);
}

uint32_t TextToUInt(std::u16string_view Line, TInputFormat InputFormat, uint32_t MinVal,
                    uint32_t DefVal, uint32_t MaxVal, uint32_t Denominator,
                    TParserMessages* Messages) {
  return TextToScaled<uint32_t>(Line, InputFormat, Messages, MinVal, DefVal, MaxVal, Denominator);
}

int64_t TextToInt64(std::u16string_view Line, TInputFormat InputFormat, TParserMessages* Messages,
                    int64_t MinVal, int64_t DefVal, int64_t MaxVal, int64_t Denominator) {
  return TextToScaled<int64_t>(Line, InputFormat, Messages, MinVal, DefVal, MaxVal, Denominator);
}

uint8_t TextToByte(std::u16string_view Line, TInputFormat InputFormat, uint8_t DefVal,
                   TParserMessages* Messages) {
  return uint8_t(TextToUInt(Line, InputFormat, 0, DefVal, 255, 1, Messages));
}

uint32_t TextToMs(std::u16string_view Line, uint32_t MinVal, uint32_t DefVal, uint32_t MaxVal,
                  TInputFormat InputFormat, TParserMessages* Messages) {
  TDParser parser(Line);
  SetParserFormat(parser, InputFormat);
  parser.Messages = Messages;
  const uint32_t result = parser.ReadMs(MinVal, DefVal, MaxVal);
  // Text left over after the duration is reported as a message instead of being ignored.
  if (parser.InputType != itEOI) parser.AddMes(pmLineTooLong);
  return result;
}

namespace {

// Reads Text with a strftime pattern of the locale; the whole text must match
// (trailing blanks aside).
bool ParseLocale(std::u16string_view Line, const std::string& Pattern, std::tm& Tm) {
  // The C library would stop at a character 0 and accept what precedes it.
  if (Line.find(u'\0') != std::u16string_view::npos) return false;
  // strptime works on narrow strings, so the line is converted to UTF-8 first.
  const std::string text = ToUtf8(Line);
  // Fields the pattern does not set stay zero.
  Tm = std::tm{};
  const char* end = strptime(text.c_str(), Pattern.c_str(), &Tm);
  if (!end) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything after the match other than trailing blanks or tabs rejects the text.
  return *end == 0;
}

[[noreturn]] void NotValid(std::u16string_view Line, const char16_t* What) {
  throw EConvertError(u"'" + std::u16string(Line) + u"' is not a valid " + What);
}

TDateTime LocaleDate(std::u16string_view Line, const std::tm& Tm) {
  TDateTime date;
  // struct tm counts years from 1900 and months from 0, so both are shifted back before encoding.
  if (!TryEncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, date)) NotValid(Line, u"date");
  return date;
}

TDateTime LocaleTime(std::u16string_view Line, const std::tm& Tm) {
  TDateTime time;
  if (!TryEncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec, 0, time)) NotValid(Line, u"time");
  return time;
}

int64_t FieldValue(std::u16string_view Field) {
  // pos starts at 1, and whatever the reader leaves in it is not used; only the number matters.
  int32_t pos = 1;
  return ReadInt64(Field, pos);
}

int32_t ClampField(int64_t V) {
  // Fields are limited to plus or minus 100000 before narrowing to int32_t, so a huge field cannot
  // wrap into a small value.
  if (V > 100000) return 100000;
  if (V < -100000) return -100000;
  return int32_t(V);
}

} // namespace

TDateTime TextToDate(std::u16string_view Line, TInputFormat InputFormat) {
  // An empty text is date 0 before any locale matching takes place.
  if (Line.empty()) return 0;
  if (InputFormat == ifDisplay) {
    std::tm tm;
    if (!ParseLocale(Line, NumberFormat.LocaleShortDateFormat, tm)) NotValid(Line, u"date");
    return LocaleDate(Line, tm);
  }
  int64_t year, month, day;
  char16_t separator = 0;
  // The first separator found in the order / - : . decides the field order, even when others
  // appear too.
  for (char16_t s : {u'/', u'-', u':', u'.'})
    if (Line.find(s) != std::u16string_view::npos) {
      separator = s;
      break;
    }
  if (separator) {
    const size_t s1 = Line.find(separator);
    size_t s2 = Line.find(separator, s1 + 1);
    if (s2 == std::u16string_view::npos) s2 = Line.size();
    // With only one separator, s2 is the end of the line and s3 stays there, so the third field is
    // missing.
    size_t s3 = s2 < Line.size() ? Line.find(separator, s2 + 1) : Line.size();
    if (s3 == std::u16string_view::npos) s3 = Line.size();
    const int64_t f1 = FieldValue(Line.substr(0, s1));
    const int64_t f2 = s1 + 1 <= s2 ? FieldValue(Line.substr(s1 + 1, s2 - s1 - 1)) : 0;
    // A missing third field reads as 0: "3/4" gives month 3, day 4, year 0.
    const int64_t f3 = s2 < Line.size() ? FieldValue(Line.substr(s2 + 1, s3 - s2 - 1)) : 0;
    // For example, 1/2/2024 is January 2, 2.1.2024 is the same date, and 2024-01-02 and 2024:01:02
    // put the year first.
    switch (separator) {
    case u'/':
      month = f1, day = f2, year = f3;
      break;
    case u'.':
      day = f1, month = f2, year = f3;
      break;
    default:
      year = f1, month = f2, day = f3;
      break;
    }
  } else if (Line.size() == 6) {
    year = FieldValue(Line.substr(0, 2));
    // Two-digit years pivot at 29: 29 becomes 2029 and 30 becomes 1930.
    year += year > 29 ? 1900 : 2000;
    month = FieldValue(Line.substr(2, 2));
    day = FieldValue(Line.substr(4, 2));
  } else if (Line.size() == 8) {
    year = FieldValue(Line.substr(0, 4));
    month = FieldValue(Line.substr(4, 2));
    day = FieldValue(Line.substr(6, 2));
  } else {
    return 0;
  }
  // A month of 51 or more has 50 taken off, so 53 becomes 3.
  if (month >= 51) month -= 50;
  TDateTime date;
  if (!TryEncodeDate(ClampField(year), ClampField(month), ClampField(day), date)) {
    // An invalid ifIO date is shown to the user and gives 0; unlike the ifDisplay path, nothing is
    // thrown.
    ReportError(u"Invalid date %1.", {std::u16string(Line)});
    return 0;
  }
  return date;
}

int64_t TextToTimeMs(std::u16string_view Line, TInputFormat InputFormat) {
  if (InputFormat == ifDisplay) {
    std::tm tm;
    if (!ParseLocale(Line, NumberFormat.LocaleLongTimeFormat, tm)) NotValid(Line, u"time");
    // The day fraction from LocaleTime, times MsPerDay, is rounded to whole milliseconds.
    return int64_t(std::llround(LocaleTime(Line, tm) * double(MsPerDay)));
  }
  if (Line.empty()) return 0;
  const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  // The fraction follows the last "," or "." (the last character not examined).
  size_t end = Line.size();
  int64_t total = 0;
  for (size_t i = Line.size() - 1; i-- > 0;)
    if (Line[i] == u',' || Line[i] == u'.') {
      end = i;
      // Fraction digits weigh 100, 10 and 1 ms, then 0, so ".5" adds 500 and digits past the third
      // add nothing. Non-digits in the fraction are skipped.
      int64_t weight = 100;
      for (size_t j = i + 1; j < Line.size(); ++j)
        if (isDigit(Line[j])) {
          total += (Line[j] - u'0') * weight;
          weight /= 10;
        }
      break;
    }
  // The rest is read right to left. Each digit's weight grows tenfold, and colons reset it. Trace
  // for 1:02:03.5: the fraction gives 500, "3" gives 3000, the first colon sets 60000, "2" adds
  // 120000, the second colon sets 3600000 and "1" adds 3600000, for a total of 3723500 ms.
  int64_t weight = 1000;
  int colons = 0;
  for (size_t i = end; i-- > 0;) {
    const char16_t c = Line[i];
    if (isDigit(c)) {
      total += (c - u'0') * weight;
      // Once the total passes 100000000 ms, the scan stops and returns that partial total.
      if (total > 100000000) return total;
      // The weight stops growing at 100000000, so a long run of digits cannot overflow it.
      if (weight < 100000000) weight *= 10;
    } else if (c == u':') {
      ++colons;
      // The first colon switches to minutes at 60000 ms, the second and third to hours at 3600000,
      // and any later colon changes nothing.
      if (colons == 1)
        weight = 60000;
      else if (colons <= 3)
        weight = 3600000;
    }
  }
  return total;
}

TDateTime TextToTime(std::u16string_view Line, TInputFormat InputFormat) {
  if (InputFormat == ifDisplay) {
    std::tm tm;
    if (!ParseLocale(Line, NumberFormat.LocaleLongTimeFormat, tm)) NotValid(Line, u"time");
    return LocaleTime(Line, tm);
  }
  // An ifIO time is read in milliseconds and becomes a fraction of a day.
  return TextToTimeMs(Line, ifIO) / double(MsPerDay);
}

TDateTime TextToDateTime(std::u16string_view Line, TInputFormat InputFormat) {
  if (InputFormat == ifDisplay) {
    if (Line.empty()) return 0;
    std::tm tm;
    // Midnight is written as the date alone.
    if (ParseLocale(
            Line, NumberFormat.LocaleShortDateFormat + " " + NumberFormat.LocaleLongTimeFormat, tm))
      return LocaleDate(Line, tm) + LocaleTime(Line, tm);
    // The date-only pattern is tried only after the combined pattern fails; if it fails too, the
    // text is rejected.
    if (ParseLocale(Line, NumberFormat.LocaleShortDateFormat, tm)) return LocaleDate(Line, tm);
    NotValid(Line, u"date and time");
  }
  const size_t blank = Line.find(u' ');
  // Without a blank, the whole line is a date at midnight.
  if (blank == std::u16string_view::npos) return TextToDate(Line, ifIO);
  std::u16string_view time = Line.substr(blank + 1);
  // The time ends at a carriage return, so a line read with CRLF endings still parses.
  time = time.substr(0, time.find(u'\r'));
  return TextToDate(Line.substr(0, blank), ifIO) + TextToTime(time, ifIO);
}

} // namespace lentiva
