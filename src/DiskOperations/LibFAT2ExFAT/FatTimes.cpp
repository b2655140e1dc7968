#include "DiskOperations/LibFAT2ExFAT/FatTimes.h"

namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kLastYear = 127;  // 2107
constexpr uint32_t kYear2100 = 120;  // no leap year
constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool leap(uint32_t year) { return year % 4 == 0 && year != kYear2100; }

uint32_t daysIn(uint32_t year, uint32_t month) { return kMonthDays[month - 1] + (month == 2 && leap(year) ? 1 : 0); }

uint32_t daysBefore(uint32_t year, uint32_t month) {
  uint32_t days = 0;
  for (uint32_t m = 1; m < month && m <= 12; ++m) days += daysIn(year, m);
  return days;
}

bool inRange(uint16_t date, uint16_t time, uint8_t centiseconds) {
  const uint32_t year = date >> 9, month = (date >> 5) & 0x0F, day = date & 0x1F;
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return false;
  return (time >> 11) <= 23 && ((time >> 5) & 0x3F) <= 59 && (time & 0x1F) <= 29 && centiseconds <= 199;
}

// Seconds from 1980 as Linux counts them: month and day 0 read as 1, a
// month past 12 starts the year, and every field counts as far as it says.
uint64_t linuxSeconds(uint16_t date, uint16_t time) {
  const uint32_t year = date >> 9;
  uint32_t month = (date >> 5) & 0x0F;
  if (month == 0) month = 1;
  const uint32_t day = (date & 0x1F) ? (date & 0x1F) - 1u : 0u;
  uint64_t days = uint64_t{year} * 365 + (year + 3) / 4 - (year > kYear2100 ? 1 : 0) + day;
  if (month <= 12) days += daysBefore(year, month);
  else if (leap(year)) ++days;  // Linux counts the year's leap day for any month past February
  return days * kDay + (time >> 11) * 3600u + ((time >> 5) & 0x3F) * 60u + (time & 0x1F) * 2u;
}

}  // namespace

namespace FatTimes {

Stamp AsLinuxReads(uint16_t date, uint16_t time, uint8_t centiseconds) {
  if (inRange(date, time, centiseconds)) return {date, time, centiseconds};
  // The seconds are even; a count's whole two seconds go to them, the rest stays a count.
  uint64_t seconds = linuxSeconds(date, time) + 2u * (centiseconds / 200u);
  uint64_t days = seconds / kDay;
  seconds %= kDay;
  uint32_t year = 0;
  for (; year <= kLastYear && days >= (leap(year) ? 366u : 365u); ++year) days -= leap(year) ? 366 : 365;
  if (year > kLastYear) return {uint16_t(kLastYear << 9 | 12 << 5 | 31), uint16_t(23 << 11 | 59 << 5 | 29), 199};
  uint32_t month = 1;
  while (month < 12 && days >= daysBefore(year, month + 1)) ++month;
  const uint32_t day = static_cast<uint32_t>(days - daysBefore(year, month)) + 1;
  const uint32_t hms = static_cast<uint32_t>(seconds);
  return {static_cast<uint16_t>(year << 9 | month << 5 | day),
          static_cast<uint16_t>((hms / 3600) << 11 | (hms / 60 % 60) << 5 | (hms % 60) / 2),
          static_cast<uint8_t>(centiseconds % 200u)};
}

}  // namespace FatTimes
