// FatTimes: FAT time stamps as Linux's vfat driver reads them.
//
// A stamp is a date (years from 1980, month, day) and a time (hours,
// minutes, seconds in units of two), local time, plus for creation a count
// of 10 ms that FAT allows from 0 to 199. exFAT stores the same fields with
// the same ranges, so a stamp within them goes over as it is. Linux reads a
// stamp outside them too, counting every field as far as it says: month 0
// as January and day 0 as the 1st, a month of 13-15 as January (with the
// year's leap day added all the same), a day past its month's end into the
// next month, hours 24-31, minutes 60-63, seconds 60-62 and a count of
// 200-255 as that much later. exFAT readers refuse such fields or read
// them otherwise, so such a stamp goes over as the moment Linux read, in
// range.
#pragma once

#include <cstdint>

namespace FatTimes {

struct Stamp {
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t centiseconds = 0;  // 0..199
  bool operator==(const Stamp&) const = default;
};

// The stamp Linux reads from a FAT date, time and count of 10 ms (0 for the
// stamps that have none; an access stamp has a date alone, time 0), in
// exFAT's ranges. A stamp Linux reads past the end of 2107, which exFAT
// cannot hold, becomes its last moment.
Stamp AsLinuxReads(uint16_t date, uint16_t time, uint8_t centiseconds = 0);

}  // namespace FatTimes
