#pragma once
// TDateTime: days since 1899-12-30 00:00, time of day as the fraction.
#include <chrono>
#include <cstdint>

#include "types/dynamic_arrays.h"

constexpr double kUnixEpochAsDateTime = 25569.0;  // 1970-01-01 as TDateTime

// Seconds (with fraction) since 1970-01-01 UTC to TDateTime and back.
inline TDateTime UnixSecondsToDateTime(double seconds) {
  return kUnixEpochAsDateTime + seconds / 86400.0;
}
inline double DateTimeToUnixSeconds(TDateTime t) { return (t - kUnixEpochAsDateTime) * 86400.0; }

// The current time in UTC, and in the local time zone.
TDateTime NowUtc();
TDateTime NowLocal();

// Calendar parts of a TDateTime (proleptic Gregorian, no time zone applied).
struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};
TDateTimeParts DecodeDateTime(TDateTime t);
TDateTime EncodeDateTime(const TDateTimeParts& p);
