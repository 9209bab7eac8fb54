/*
 * Converts between day-count date-time values and calendar parts, Unix milliseconds and std::tm.
 * Each conversion goes through whole days plus milliseconds of the day. DaysFromCivil and
 * CivilFromDays map dates to days since 1970-01-01, and UnixEpochDays shifts those to the value's
 * epoch. Decoding rounds to the millisecond and takes the date from the signed day count and the
 * time from the magnitude; encoding adds the time with the date's sign.
 */
#include "util/uDateTime.h"

#include <cmath>

namespace lentiva {

namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t UnixEpochDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (era arithmetic, valid
// for every year this program meets).
int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D) {
  // Years are counted from March so the leap day ends the year; 1970-01-01 gives Y 1969, era 4,
  // yoe 369, doy 306, doe 135080 and a result of 0.
  Y -= M <= 2;
  // Floors the division for negative years, so each era is a whole 400-year cycle of 146097 days.
  const int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t yoe = Y - era * 400;
  const int64_t doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t Z, int32_t& Y, int32_t& M, int32_t& D) {
  // The inverse of DaysFromCivil: shifts to the same March-based origin, then peels off the era,
  // the year of the era and the day of that year.
  Z += 719468;
  const int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64_t doe = Z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  D = int32_t(doy - (153 * mp + 2) / 5 + 1);
  M = int32_t(mp < 10 ? mp + 3 : mp - 9);
  Y = int32_t(yoe + era * 400 + (M <= 2));
}

// A coarse check before rounding (also false for a value that is not a number);
// the rounded day is checked afterwards.
bool InRange(TDateTime Value) {
  return Value > MinDateTime - 1 && Value < MaxDateTime + 1;
}

} // namespace

// Scaling before rounding keeps the sign, so -1.25 gives -108000000 and a positive half
// millisecond rounds up.
int64_t DateTimeToMs(TDateTime Value) {
  const double ms = Value * double(MsPerDay);
  return int64_t(ms < 0 ? std::ceil(ms - 0.5) : std::floor(ms + 0.5));
}

bool DecodeDateTime(TDateTime Value, TDateTimeParts& Parts) {
  if (!InRange(Value)) return false;
  const int64_t total = DateTimeToMs(Value);
  const int64_t days = total / MsPerDay; // truncates toward zero: the date's sign
  // For -1.25, days is -1 and ms 21600000, which is 1899-12-29 06:00; -0.5 and 0.5 both decode to
  // 1899-12-30 12:00.
  int64_t ms = (total < 0 ? -total : total) % MsPerDay;
  if (days < int64_t(MinDateTime) || days > int64_t(MaxDateTime)) return false;
  CivilFromDays(days - UnixEpochDays, Parts.Year, Parts.Month, Parts.Day);
  Parts.MilliSecond = int32_t(ms % 1000);
  ms /= 1000;
  Parts.Second = int32_t(ms % 60);
  ms /= 60;
  Parts.Minute = int32_t(ms % 60);
  Parts.Hour = int32_t(ms / 60);
  // 1899-12-30 was a Saturday.
  Parts.DayOfWeek = int32_t(((days + 6) % 7 + 7) % 7) + 1;
  return true;
}

bool IsLeapYear(int32_t Year) {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int32_t DaysInMonth(int32_t Year, int32_t Month) {
  static constexpr int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return days[Month - 1] + (Month == 2 && IsLeapYear(Year));
}

bool TryEncodeDate(int32_t Year, int32_t Month, int32_t Day, TDateTime& Value) {
  // DaysInMonth gives 0 for a bad month, so the Day test also rejects month 0 or 13.
  if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  Value = double(DaysFromCivil(Year, Month, Day) + UnixEpochDays);
  return true;
}

TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day) {
  TDateTime v = 0;
  return TryEncodeDate(Year, Month, Day, v) ? v : 0;
}

bool TryEncodeTime(int32_t Hour, int32_t Minute, int32_t Second, int32_t MilliSecond,
                   TDateTime& Value) {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
      MilliSecond < 0 || MilliSecond > 999)
    return false;
  // 06:00:00.000 is 21600000 / 86400000 = 0.25.
  Value =
      double(((int64_t(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) / double(MsPerDay);
  return true;
}

TDateTime EncodeTime(int32_t Hour, int32_t Minute, int32_t Second, int32_t MilliSecond) {
  TDateTime v = 0;
  return TryEncodeTime(Hour, Minute, Second, MilliSecond, v) ? v : 0;
}

TDateTime EncodeDateTime(const TDateTimeParts& Parts) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(Parts.Year, Parts.Month, Parts.Day, date) ||
      !TryEncodeTime(Parts.Hour, Parts.Minute, Parts.Second, Parts.MilliSecond, time))
    return 0;
  // For 1899-12-29 06:00, date is -1 and time 0.25, giving -1.25.
  return date < 0 ? date - time : date + time;
}

int32_t DayOfWeek(TDateTime Value) {
  TDateTimeParts p;
  return DecodeDateTime(Value, p) ? p.DayOfWeek : 0;
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &tm);
  TDateTimeParts p;
  p.Year = tm.tm_year + 1900;
  p.Month = tm.tm_mon + 1;
  p.Day = tm.tm_mday;
  p.Hour = tm.tm_hour;
  p.Minute = tm.tm_min;
  p.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second stays in its minute
  p.MilliSecond = int32_t(ts.tv_nsec / 1000000);
  return EncodeDateTime(p);
}

TDateTime UnixMsToDateTime(int64_t UnixMs) {
  // Whole days and the time of day separately, keeping the calendar convention
  // for dates before 1899-12-30.
  int64_t days = UnixMs / MsPerDay, ms = UnixMs % MsPerDay;
  // The remainder keeps the dividend's sign, so a negative one borrows a day: -1 becomes 25568
  // plus 86399999 ms, 1969-12-31 23:59:59.999.
  if (ms < 0) {
    ms += MsPerDay;
    --days;
  }
  days += UnixEpochDays;
  const double time = double(ms) / double(MsPerDay);
  return days < 0 ? double(days) - time : double(days) + time;
}

int64_t DateTimeToUnixMs(TDateTime Value) {
  const int64_t total = DateTimeToMs(Value);
  const int64_t days = total / MsPerDay;
  const int64_t ms = (total < 0 ? -total : total) % MsPerDay;
  return (days - UnixEpochDays) * MsPerDay + ms;
}

bool DateTimeToTm(TDateTime Value, std::tm& Tm) {
  TDateTimeParts p;
  if (!DecodeDateTime(Value, p)) return false;
  Tm = std::tm{};
  Tm.tm_year = p.Year - 1900;
  Tm.tm_mon = p.Month - 1;
  Tm.tm_mday = p.Day;
  Tm.tm_hour = p.Hour;
  Tm.tm_min = p.Minute;
  Tm.tm_sec = p.Second;
  Tm.tm_wday = p.DayOfWeek - 1;
  // tm_yday counts from 0, taken as the difference of two day counts.
  Tm.tm_yday = int(DaysFromCivil(p.Year, p.Month, p.Day) - DaysFromCivil(p.Year, 1, 1));
  Tm.tm_isdst = -1;
  return true;
}

} // namespace lentiva
