#pragma once
// Date-time values: doubles counting days since 1899-12-30, the time of day as
// the fraction. A negative value counts days before that date while its
// fraction's magnitude is still the time of day (-1.25 is 1899-12-29 06:00).
#include <cstdint>
#include <ctime>

namespace lentiva {

using TDateTime = double;

inline constexpr int64_t MsPerDay = 86400000;
// The calendar range: 0001-01-01 00:00:00.000 to 9999-12-31 23:59:59.999.
inline constexpr double MinDateTime = -693593.0;
inline constexpr double MaxDateTime = 2958465.99999999;

struct TDateTimeParts {
  int32_t Year = 0;  // 1..9999
  int32_t Month = 0; // 1..12
  int32_t Day = 0;   // 1..31
  int32_t Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
  int32_t DayOfWeek = 0; // 1 = Sunday .. 7 = Saturday
};

// The value rounded to whole milliseconds (halves away from zero).
int64_t DateTimeToMs(TDateTime Value);
// Splits a value rounded to milliseconds, so 23:59:59.9996 carries into the
// next day. False, with the parts untouched, outside the calendar range or for
// a value that is not a number.
bool DecodeDateTime(TDateTime Value, TDateTimeParts& Parts);
// False for an invalid date (month 13, 30 February, year 0).
bool TryEncodeDate(int32_t Year, int32_t Month, int32_t Day, TDateTime& Value);
// The date's day count; 0 for an invalid date.
TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day);
// A time of day as a fraction; false for hours above 23, minutes or seconds
// above 59 or milliseconds above 999.
bool TryEncodeTime(int32_t Hour, int32_t Minute, int32_t Second, int32_t MilliSecond,
                   TDateTime& Value);
TDateTime EncodeTime(int32_t Hour, int32_t Minute, int32_t Second, int32_t MilliSecond);
// The date with its time of day; the time is added with the date's sign as the
// calendar convention above requires. 0 for invalid parts.
TDateTime EncodeDateTime(const TDateTimeParts& Parts);
bool IsLeapYear(int32_t Year);
int32_t DaysInMonth(int32_t Year, int32_t Month);
// 1 = Sunday .. 7 = Saturday.
int32_t DayOfWeek(TDateTime Value);
// The current local date and time, to the millisecond.
TDateTime Now();
// Conversions to and from the Unix time in milliseconds (UTC, no zone applied).
TDateTime UnixMsToDateTime(int64_t UnixMs);
int64_t DateTimeToUnixMs(TDateTime Value);
// Fills a broken-down time for the C library's formatting; false outside the
// calendar range.
bool DateTimeToTm(TDateTime Value, std::tm& Tm);

} // namespace lentiva
