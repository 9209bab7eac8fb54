/*
 * Tests the date routines, where a TDateTime is a double of days counted from 1899-12-30 as 0,
 * with the time of day as its fraction. Known dates are checked both ways, every day from year 1
 * to 9999 is round-tripped, and invalid parts and out-of-range values must be refused. Conversions
 * to Unix milliseconds and to the local clock are compared with the C library.
 */
#include "util/uDateTime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lentiva;

TEST(DateTime, KnownDays) {
  struct Case {
    int Y, M, D;
    double Value;
    int DayOfWeek; // 1 = Sunday
  };
  // 1900 has no 29 February here: 1900-01-01 is day 2, plus 31 for January and 28 for February
  // gives 61 for 1900-03-01.
  const Case cases[] = {{1899, 12, 30, 0, 7},   {1899, 12, 29, -1, 6},  {1900, 1, 1, 2, 2},
                        {1900, 3, 1, 61, 5},    {1970, 1, 1, 25569, 5}, {2000, 2, 29, 36585, 3},
                        {2024, 3, 5, 45356, 3}, {1, 1, 1, -693593, 2},  {9999, 12, 31, 2958465, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Value) << c.Y << "-" << c.M << "-" << c.D;
    TDateTimeParts p;
    ASSERT_TRUE(DecodeDateTime(c.Value, p));
    // Packing year, month and day into one number gives a single readable comparison, for example
    // 2024-03-05 as 20240305.
    EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, c.Y * 10000 + c.M * 100 + c.D);
    EXPECT_EQ(p.DayOfWeek, c.DayOfWeek) << c.Value;
  }
}

TEST(DateTime, EveryDayRoundTrips) {
  TDateTimeParts p;
  // About 3.65 million days; decoding each and encoding the parts again must give back the same
  // whole number.
  for (int32_t day = -693593; day <= 2958465; day += 1) {
    ASSERT_TRUE(DecodeDateTime(day, p)) << day;
    ASSERT_EQ(EncodeDate(p.Year, p.Month, p.Day), double(day));
  }
}

TEST(DateTime, InvalidPartsAndRange) {
  TDateTime v = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
  // EncodeDate gives 0 for an invalid date instead of failing, and 0 is also the value of
  // 1899-12-30.
  EXPECT_EQ(EncodeDate(2024, 2, 30), 0);
  TDateTimeParts p;
  // NaN, infinity, the day before 0001-01-01, the day after 9999-12-31 and a huge value must all
  // be refused.
  for (double bad : {double(NAN), double(INFINITY), -693594.0, 2958466.0, 1e300})
    EXPECT_FALSE(DecodeDateTime(bad, p)) << bad;
  // DayOfWeek reports 0 for a value that cannot be decoded.
  EXPECT_EQ(DayOfWeek(NAN), 0);
}

TEST(DateTime, TimeOfDayAndItsSign) {
  TDateTimeParts p;
  p.Year = 2024, p.Month = 3, p.Day = 5, p.Hour = 14, p.Minute = 7, p.Second = 9,
  p.MilliSecond = 250;
  const TDateTime v = EncodeDateTime(p);
  TDateTimeParts back;
  ASSERT_TRUE(DecodeDateTime(v, back));
  EXPECT_EQ(back.Hour * 10000000 + back.Minute * 100000 + back.Second * 1000 + back.MilliSecond,
            140709250);
  // Before 1899-12-30 the fraction is still the time of day.
  p.Year = 1899, p.Month = 12, p.Day = 29, p.Hour = 6, p.Minute = 0, p.Second = 0,
  p.MilliSecond = 0;
  // -1.25 means day -1 (1899-12-29) and a quarter day, 6:00: the integer part picks the day and
  // the size of the fraction gives the time.
  EXPECT_EQ(EncodeDateTime(p), -1.25);
  ASSERT_TRUE(DecodeDateTime(-1.25, back));
  EXPECT_EQ(back.Day, 29);
  EXPECT_EQ(back.Hour, 6);
  // Rounding to the millisecond carries into the next day.
  ASSERT_TRUE(DecodeDateTime(EncodeDate(2023, 12, 31) + 0.9999999999, back));
  EXPECT_EQ(back.Year, 2024);
  EXPECT_EQ(back.Hour, 0);
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTime, UnixTime) {
  // 0 ms, the Unix epoch, is day 25569, and half a day later is 43,200,000 ms.
  EXPECT_EQ(UnixMsToDateTime(0), 25569);
  EXPECT_EQ(DateTimeToUnixMs(25569.5), 43200000);
  // The values include one millisecond before the epoch, one millisecond before day 0, and
  // 1899-12-29 06:00, the -1.25 above, so negative day values must also round-trip to the exact
  // millisecond.
  for (int64_t ms : {int64_t(0), int64_t(-1), int64_t(1709647629250), int64_t(-2209161600001),
                     int64_t(-2209248000000 + 21600000)})
    EXPECT_EQ(DateTimeToUnixMs(UnixMsToDateTime(ms)), ms) << ms;
  TDateTimeParts p;
  ASSERT_TRUE(DecodeDateTime(UnixMsToDateTime(-1), p));
  // -1 ms must land on the last millisecond of 1969-12-31, not on 1970-01-01 with a wrapped time.
  EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, 19691231);
  EXPECT_EQ(p.MilliSecond, 999);
}

TEST(DateTime, NowIsTheLocalTime) {
  const time_t t = time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  TDateTimeParts p;
  p.Year = tm.tm_year + 1900, p.Month = tm.tm_mon + 1, p.Day = tm.tm_mday, p.Hour = tm.tm_hour,
  p.Minute = tm.tm_min, p.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  // Generous: only a wrong zone or unit would be off by more than a minute.
  EXPECT_LT(std::fabs(Now() - EncodeDateTime(p)), 60.0 / 86400);
  std::tm back{};
  // DateTimeToTm must give the same day of the year and weekday as localtime_r for the same
  // moment.
  ASSERT_TRUE(DateTimeToTm(EncodeDateTime(p), back));
  EXPECT_EQ(back.tm_yday, tm.tm_yday);
  EXPECT_EQ(back.tm_wday, tm.tm_wday);
}
