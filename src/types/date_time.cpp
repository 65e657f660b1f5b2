/*
 * Converts between TDateTime day counts and calendar parts, and reads the clock in that form. Both
 * directions pass through a day number counted from 1970-01-01, with 25569 as the shift to the
 * 1899 origin.
 */
#include "types/date_time.h"

#include <cmath>
#include <ctime>

namespace {
// Days from 1970-01-01 to y-m-d (Howard Hinnant's civil algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March here, which puts the leap day last. 1970-01-01 becomes year 1969, era 4,
  // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative z, so doe stays within
  // 0..146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

TDateTime NowUtc() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return UnixSecondsToDateTime(std::chrono::duration<double>(now).count());
}

TDateTime NowLocal() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(now).count();
  // tm_gmtoff is in seconds east of UTC, so the result is local wall time, not an instant to
  // convert back as UTC.
  return UnixSecondsToDateTime(seconds + static_cast<double>(local.tm_gmtoff));
}

TDateTimeParts DecodeDateTime(TDateTime t) {
  TDateTimeParts p;
  // Milliseconds since 1899-12-30, rounded so that 0.5 s stays 500 ms.
  const double totalMs = std::nearbyint(t * 86400000.0);
  std::int64_t ms = static_cast<std::int64_t>(totalMs);
  // Days round down, so rest is never negative: -0.25 gives day -1 and 64800000 ms, that is
  // 1899-12-29 18:00.
  std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  std::int64_t rest = ms - days * 86400000;
  CivilFromDays(days - 25569, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  p.Minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  p.Second = static_cast<int>(rest / 1000);
  p.MilliSecond = static_cast<int>(rest % 1000);
  return p;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const std::int64_t days =
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) + 25569;
  const double frac =
      (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.MilliSecond) / 86400000.0;
  return static_cast<double>(days) + frac;
}
