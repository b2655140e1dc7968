/*
 * Collects the volumes of a target or a whole disk as handles that point into the machine's own
 * records. The handles own nothing, so they hold only while those records stay in place, and a
 * change made through one changes the machine.
 */
#include "model/VolumeRefs.h"

#include "image/PartitionTypes.h"

namespace macsim {

bool VolumeRef::system() const {
  const std::string& m = mountPoint();
  // The path is accepted with or without its leading slash; rfind from position 0 tests the prefix
  // only.
  return m == "/" || m.rfind("System/Volumes/", 0) == 0 || m.rfind("/System/Volumes/", 0) == 0;
}

static void addContainer(std::vector<VolumeRef>& out, Container& c) {
  for (ApfsVolume& v : c.volumes) out.push_back({v.id, nullptr, &v, false});
}

std::vector<VolumeRef> volumeOf(Machine& machine, const Target& t) {
  std::vector<VolumeRef> out;
  if (t.kind == Target::Kind::ApfsVolume) out.push_back({t.id, nullptr, t.volume, false});
  else if (FsVolume* fs = t.fsVolume()) out.push_back({t.id, fs, nullptr, t.partition && PartitionTypes::isEfi(t.partition->type)});
  return out;
}

std::vector<VolumeRef> volumesOnDisk(Machine& machine, const std::string& wholeId) {
  std::vector<VolumeRef> out;
  // A container's own id lists just its volumes, without looking for a physical disk.
  if (Container* c = machine.findContainer(wholeId)) {
    addContainer(out, *c);
    return out;
  }
  Disk* d = machine.findDisk(wholeId);
  if (!d) return out;
  if (d->volume) out.push_back({d->id, &*d->volume, nullptr, false});
  for (Partition& p : d->partitions) {
    if (p.volume) out.push_back({d->partitionId(p.index), &*p.volume, nullptr, PartitionTypes::isEfi(p.type)});
    if (Container* c = machine.containerOnStore(d->partitionId(p.index))) addContainer(out, *c);
  }
  return out;
}

}  // namespace macsim
