/*
 * Finds records by identifier and picks free disk numbers. The finders scan the vectors in order
 * and return a pointer to the first match, or null; it stays valid only while that vector is not
 * resized. Physical disks and containers share one range of diskN numbers, so nextDiskNumber looks
 * at both.
 */
#include "model/Machine.h"

#include <algorithm>
#include <set>

namespace macsim {

Disk* Machine::findDisk(const std::string& id) {
  auto it = std::find_if(disks.begin(), disks.end(), [&](const Disk& d) { return d.id == id; });
  return it == disks.end() ? nullptr : &*it;
}

Container* Machine::findContainer(const std::string& id) {
  auto it = std::find_if(containers.begin(), containers.end(), [&](const Container& c) { return c.id == id; });
  return it == containers.end() ? nullptr : &*it;
}

Container* Machine::containerOnStore(const std::string& partitionId) {
  auto it = std::find_if(containers.begin(), containers.end(),
                         [&](const Container& c) { return c.store == partitionId; });
  return it == containers.end() ? nullptr : &*it;
}

const Container* Machine::containerOnStore(const std::string& partitionId) const {
  // The cast is sound because the other overload changes nothing.
  return const_cast<Machine*>(this)->containerOnStore(partitionId);
}

int Machine::nextDiskNumber(const std::vector<std::string>& taken) const {
  std::set<int> used;
  auto note = [&](const std::string& id) {
    // atoi stops at the first non-digit, so "disk4s2" in `taken` reserves 4.
    if (id.rfind("disk", 0) == 0) used.insert(std::atoi(id.c_str() + 4));
  };
  for (const Disk& d : disks) note(d.id);
  for (const Container& c : containers) note(c.id);
  for (const std::string& id : taken) note(id);
  // With 0, 1 and 3 in use the result is 2; a removed disk's number is thus given out again.
  int n = 0;
  while (used.count(n)) ++n;
  return n;
}

}  // namespace macsim
