// ListPlist: the property list "diskutil list -plist [id]" prints:
// "AllDisks", "AllDisksAndPartitions", "VolumesFromDisks", "WholeDisks".
#pragma once

#include <string>

#include "Platform/Plist.h"
#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::ListPlist {

// `onlyWhole`: the identifier of one whole disk, or empty for all.
vc::PlistValue build(const Machine& machine, const MachineStore& store, const std::string& onlyWhole);

}  // namespace macsim::ListPlist
