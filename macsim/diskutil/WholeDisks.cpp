/*
 * Merges disks and APFS containers into one list sorted by number; its entries point into the
 * machine, which must outlive them unchanged.
 */
#include "diskutil/WholeDisks.h"

#include <algorithm>
#include <cstdlib>

namespace macsim {

std::vector<WholeDisk> wholeDisks(const Machine& machine) {
  std::vector<WholeDisk> out;
  // The number follows four letters: "disk10" gives 10 and sorts after "disk2", which text order
  // would not do.
  for (const Disk& d : machine.disks) out.push_back({std::atoi(d.id.c_str() + 4), &d, nullptr});
  for (const Container& c : machine.containers) out.push_back({std::atoi(c.id.c_str() + 4), nullptr, &c});
  std::sort(out.begin(), out.end(), [](const WholeDisk& a, const WholeDisk& b) { return a.number < b.number; });
  return out;
}

}  // namespace macsim
