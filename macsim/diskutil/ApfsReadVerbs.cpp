// "apfs list" and "apfs listVolumeGroups".
#include <map>

#include "diskutil/Verbs.h"
#include "model/ApfsRecords.h"

namespace macsim::Verbs {
namespace {

using vc::PlistArray;
using vc::PlistValue;

// "FileVault" and "Encryption" both come from the one fileVault field, so they cannot disagree.
// Locked volumes are listed in full as well.
PlistValue volumeEntry(const ApfsVolume& v) {
  PlistValue e;
  e.set("DeviceIdentifier", v.id);
  e.set("APFSVolumeUUID", v.uuid);
  e.set("Name", v.name);
  e.set("CapacityInUse", v.used);
  e.set("CapacityQuota", v.quota);
  e.set("CapacityReserve", v.reserve);
  e.set("FileVault", v.fileVault);
  e.set("Encryption", v.fileVault);
  e.set("Locked", v.locked);
  e.set("CryptoMigrationOn", false);
  PlistArray roles;
  for (const std::string& r : v.roles) roles.push_back(PlistValue(r));
  e.set("Roles", roles);
  return e;
}

// Finds the partition whose identifier equals the container's store. If none matches, the entry
// has only "DeviceIdentifier", without "DiskUUID" and "Size".
PlistValue storeEntry(const Machine& machine, const Container& c) {
  PlistValue s;
  s.set("DeviceIdentifier", c.store);
  for (const Disk& d : machine.disks) {
    for (const Partition& p : d.partitions) {
      if (d.partitionId(p.index) == c.store) {
        s.set("DiskUUID", p.uuid);
        s.set("Size", p.size);
      }
    }
  }
  return s;
}

// Collects a container's volumes by group UUID, leaving out those in no group. `order` keeps the
// groups as they first appear, since the map alone would sort them by UUID: volumes of groups B,
// A, B give B with two volumes, then A with one.
PlistValue groups(const Container& c) {
  std::map<std::string, PlistArray> byGroup;
  std::vector<std::string> order;
  for (const ApfsVolume& v : c.volumes) {
    if (v.groupUuid.empty()) continue;
    // Must come before byGroup[...] below, which creates the key; after it, no group would look
    // new and `order` would stay empty.
    if (!byGroup.count(v.groupUuid)) order.push_back(v.groupUuid);
    PlistValue e;
    e.set("DeviceIdentifier", v.id);
    e.set("DiskUUID", v.uuid);
    e.set("APFSVolumeUUID", v.uuid);
    e.set("Name", v.name);
    // Only the first role is shown here, or an empty string when there is none; volumeEntry lists
    // them all.
    e.set("Role", v.roles.empty() ? "" : v.roles.front());
    byGroup[v.groupUuid].push_back(e);
  }
  PlistArray out;
  for (const std::string& g : order) out.push_back(PlistValue(vc::PlistDict{{"APFSVolumeGroupUUID", g}, {"Volumes", byGroup[g]}}));
  return out;
}

}  // namespace

// The output is a property list with or without "-plist"; the flag is accepted and dropped. The
// machine is only read, so there is no edit and no commit.
int apfsList(ToolContext& ctx, const Args& given) {
  Args args = given;
  takeFlag(args, "-plist");
  auto machine = ctx.machine();
  if (!machine) return 1;
  PlistArray containers;
  for (const Container& c : machine->containers) {
    PlistValue e;
    e.set("ContainerReference", c.id);
    e.set("APFSContainerUUID", c.uuid);
    e.set("CapacityCeiling", ApfsRecords::capacity(*machine, c));
    e.set("CapacityFree", ApfsRecords::freeSpace(*machine, c));
    e.set("DesignatedPhysicalStore", c.store);
    e.set("Fusion", false);
    e.set("PhysicalStores", PlistArray{storeEntry(*machine, c)});
    PlistArray volumes;
    for (const ApfsVolume& v : c.volumes) volumes.push_back(volumeEntry(v));
    e.set("Volumes", volumes);
    containers.push_back(e);
  }
  printPlist(ctx, PlistValue(vc::PlistDict{{"Containers", containers}}));
  return 0;
}

int apfsListVolumeGroups(ToolContext& ctx, const Args& given) {
  Args args = given;
  takeFlag(args, "-plist");
  auto machine = ctx.machine();
  if (!machine) return 1;
  PlistArray containers;
  for (const Container& c : machine->containers) {
    PlistValue e;
    e.set("ContainerReference", c.id);
    e.set("APFSContainerUUID", c.uuid);
    // A container without groups is still listed, with an empty array.
    e.set("VolumeGroups", groups(c));
    containers.push_back(e);
  }
  printPlist(ctx, PlistValue(vc::PlistDict{{"Containers", containers}}));
  return 0;
}

}  // namespace macsim::Verbs
