// InfoPlist: the dictionaries "diskutil info -plist" prints for a whole
// disk, a partition, an APFS container (its synthesized disk) and an APFS
// volume, with the keys the disk tool's readers take.
#pragma once

#include "Platform/Plist.h"
#include "model/Lookup.h"
#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::InfoPlist {

vc::PlistValue forTarget(const Machine& machine, const MachineStore& store, const Target& target);
vc::PlistValue notFound(const std::string& arg);

}  // namespace macsim::InfoPlist
