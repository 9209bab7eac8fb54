#pragma once
// Text of an entry field or a settings value into a checked number, duration
// or date. The numeric conversions read an expression (1.5*60, Avg(4;8), MIN,
// MAX, $1F, 1:30, ...) and put every problem as a positioned message into the
// caller's list; out-of-range values are clamped to the nearer bound. A value
// the expression cannot give (the logarithm of 0, 0/0, a result beyond the
// extended range) is such a message too, and the default is taken.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "expr/uDParser.h"
#include "expr/uParserMsg.h"
#include "util/uDateTime.h"

namespace lentiva {

// Text that a conversion rejects; Text is the whole explanation.
class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const std::u16string& Text);
  std::u16string Text;
};

// Sets the parser's decimal and thousand separators for the input form.
void SetParserFormat(TDParser& Parser, TInputFormat InputFormat);

// Without a message list any message raises EConvertError with all messages.
long double TextToReal(std::u16string_view Line, TInputFormat InputFormat,
                       TParserMessages* Messages, long double MinVal, long double DefVal,
                       long double MaxVal);
// The integer conversions read the text in the unit of the bounds divided by
// Denominator (per cent for a per mille value with 10) and scale the result
// back, rounding halves away from zero.
int32_t TextToInt(std::u16string_view Line, TInputFormat InputFormat, int32_t MinVal,
                  int32_t DefVal, int32_t MaxVal, int32_t Denominator, TParserMessages* Messages);
uint32_t TextToUInt(std::u16string_view Line, TInputFormat InputFormat, uint32_t MinVal,
                    uint32_t DefVal, uint32_t MaxVal, uint32_t Denominator,
                    TParserMessages* Messages);
int64_t TextToInt64(std::u16string_view Line, TInputFormat InputFormat, TParserMessages* Messages,
                    int64_t MinVal, int64_t DefVal, int64_t MaxVal, int64_t Denominator);
uint8_t TextToByte(std::u16string_view Line, TInputFormat InputFormat, uint8_t DefVal,
                   TParserMessages* Messages);
// A duration typed in seconds (minutes:seconds and so on), in milliseconds.
uint32_t TextToMs(std::u16string_view Line, uint32_t MinVal, uint32_t DefVal, uint32_t MaxVal,
                  TInputFormat InputFormat, TParserMessages* Messages);

// 0 for an empty text. ifIO: month/day/year, year-month-day, year:month:day,
// day.month.year, or the digits yymmdd or yyyymmdd; an invalid date is
// reported to the user and gives 0. ifDisplay: the locale's short date form;
// text it does not accept raises EConvertError.
TDateTime TextToDate(std::u16string_view Line, TInputFormat InputFormat);
// A time of day such as 1:02:03.5 in milliseconds.
int64_t TextToTimeMs(std::u16string_view Line, TInputFormat InputFormat);
TDateTime TextToTime(std::u16string_view Line, TInputFormat InputFormat);
// ifIO: a date, a blank and a time.
TDateTime TextToDateTime(std::u16string_view Line, TInputFormat InputFormat);

} // namespace lentiva
