// WholeDisks: the machine's whole disks, physical and synthesized, in the
// order of their numbers, as the disk tool lists them.
#pragma once

#include <string>
#include <vector>

#include "model/Machine.h"

namespace macsim {

struct WholeDisk {
  int number = 0;
  const Disk* disk = nullptr;            // a physical disk
  const Container* container = nullptr;  // or an APFS container
  std::string id() const { return disk ? disk->id : container->id; }
};

std::vector<WholeDisk> wholeDisks(const Machine& machine);

}  // namespace macsim
