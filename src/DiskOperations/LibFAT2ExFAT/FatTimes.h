// FatTimes: FAT time stamps as Linux's vfat driver reads them.
//
// A stamp is a date (years from 1980, month, day) and a time (hours,
// minutes, seconds in units of two), local time, plus for creation a count
// of 10 ms that FAT allows from 0 to 199. exFAT stores the same fields with
// the same range, so a stamp goes over as it is, except a count of 200-255:
// Linux adds the count's whole seconds to the time, so such a stamp carries
// two seconds more and keeps the rest as its count.
#pragma once

#include <cstdint>

namespace FatTimes {

struct Stamp {
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t centiseconds = 0;  // 0..199
  bool operator==(const Stamp&) const = default;
};

// The creation stamp as Linux reads it. A stamp Linux reads past the end of
// 2107, which exFAT cannot hold, becomes its last moment.
Stamp Creation(uint16_t date, uint16_t time, uint8_t centiseconds);

}  // namespace FatTimes
