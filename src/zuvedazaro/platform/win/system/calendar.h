// The proleptic Gregorian calendar as day numbers counted from 1970-01-01 (day 0), for the
// time conversions of the platform (file times, system times, date-time values).
#pragma once

#include <cstdint>

namespace zuv::win {

struct CivilDate {
  int64_t Year;
  int32_t Month;  // 1..12
  int32_t Day;    // 1..31
};

// The day number of a civil date (months and days in range; any year).
constexpr int64_t DaysFromCivil(int64_t Year, int32_t Month, int32_t Day) noexcept {
  Year -= Month <= 2 ? 1 : 0;
  const int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
  const int64_t yoe = Year - era * 400;
  const int64_t doy = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The civil date of a day number.
constexpr CivilDate CivilFromDays(int64_t Days) noexcept {
  const int64_t z = Days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(1899, 12, 30) == -25569);
static_assert(CivilFromDays(-25569).Year == 1899 && CivilFromDays(-25569).Day == 30);

}  // namespace zuv::win
