/*
 * Rebuilds a disk's record from its backing: refresh() reads the table, probes each partition's
 * window and merges the answer with the old record, matching partitions by their start.
 * probeVolume() decides what of an old volume survives, while unmountLost() and dropContainer()
 * clear away what has lost its place. The stamp is stored last, and isStale() compares it with the
 * backing as it is now. refreshPartition() takes the short way for one entry and falls back on
 * refresh() when the entry or the backing is not found.
 */
#include "image/DiskProber.h"

#include <algorithm>

#include "image/FsProbe.h"
#include "image/FsUsage.h"
#include "image/ImageFile.h"
#include "image/PartitionTable.h"
#include "image/PartitionTypes.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Mounter.h"

namespace macsim::DiskProber {
namespace {

// The volume uuid is derived from kind and file-system uuid instead of drawn at random, so probing
// the same bytes again does not give the volume a new identity.
FsVolume freshVolume(const ProbedFs& probed) {
  FsVolume v;
  v.kind = probed.kind;
  v.fatVersion = probed.fatVersion;
  v.label = probed.label;
  v.name = probed.label;
  v.fsUuid = probed.uuid;
  v.volumeUuid = Guid::derived(probed.kind + ":" + probed.uuid);
  return v;
}

// The file-system record of a window after a probe; `old` is what was known before.
std::optional<FsVolume> probeVolume(const std::string& path, uint64_t offset, uint64_t length,
                                    const std::string& type, const std::optional<FsVolume>& old) {
  ProbedFs probed = FsProbe::probe(path, offset, length);
  if (probed.kind.empty() || probed.kind == "apfs" || probed.kind == "hfs") {
    // HFS+ lives in the record only; keep it while the partition says Apple_HFS.
    if (old && old->kind == "hfs" && (type.empty() || PartitionTypes::isHfs(type))) return old;
    return std::nullopt;
  }
  FsVolume v = freshVolume(probed);
  // The same kind and uuid mean the same file system, so the display name, mount point and volume
  // uuid stay. With label "DATA" shown as "Data", the name stays "Data" until the bytes carry
  // another label, say "WORK", which then becomes the name too.
  if (old && old->kind == probed.kind && old->fsUuid == probed.uuid) {
    v = *old;
    v.fatVersion = probed.fatVersion;
    if (old->label != probed.label) v.name = probed.label;  // renamed by someone else
    v.label = probed.label;
  } else if (old) {
    v.mountPoint = old->mountPoint;  // a new file system under a mounted volume stays mounted
  }
  if (auto space = FsUsage::measure(v.kind, path, offset, length)) {
    v.totalBytes = space->total;
    v.usedBytes = space->used;
    v.allocationBlock = space->clusterSize;
  } else {
    // When the use cannot be measured, the window's length stands for the total and the volume
    // counts as empty.
    v.totalBytes = length;
    v.usedBytes = 0;
  }
  return v;
}

// Matches by start because an index can change when the table is edited while the bytes stay in
// place. The pointer leads into `old` and lasts no longer than that vector stays unchanged.
const Partition* oldAt(const std::vector<Partition>& old, uint64_t offset) {
  auto it = std::find_if(old.begin(), old.end(), [&](const Partition& p) { return p.offset == offset; });
  return it == old.end() ? nullptr : &*it;
}

void dropContainer(Machine& machine, const MachineStore& store, const std::string& storeId) {
  if (Container* c = machine.containerOnStore(storeId)) ApfsRecords::dropContainer(machine, store, c->id);
}

// Acts only when no volume is left. One replaced by another file system keeps its mount, since
// probeVolume() hands the mount point on.
void unmountLost(const MachineStore& store, const std::optional<FsVolume>& before, const std::optional<FsVolume>& after) {
  if (before && !before->mountPoint.empty() && !after) {
    std::string point = before->mountPoint;
    Mounter::unmount(store, point);
  }
}

}  // namespace

// A disk with a device of its own is reached there; the image path, resolved by the store, is used
// when there is none.
std::string backingPath(const Disk& disk, const MachineStore& store) {
  return disk.device.empty() ? store.absolute(disk.image) : disk.device;
}

// A backing that cannot be stamped counts as stale, which leads the caller to refresh() and its
// message.
bool isStale(const Disk& disk, const MachineStore& store) {
  auto now = ImageFile::stamp(backingPath(disk, store));
  return !now || !(*now == disk.stamp);
}

bool refresh(Machine& machine, Disk& disk, const MachineStore& store, std::string* why) {
  std::string path = backingPath(disk, store);
  if (!ImageFile::stamp(path) || ImageFile::sizeOf(path) == 0) {
    // A vanished image is no empty disk: say so, and change nothing.
    if (why) *why = "the image of " + disk.id + " is missing or empty: " + path + " (macsim detach " + disk.id + ")";
    return false;
  }
  // Read before the record is touched, so a table that cannot be read leaves the old partitions in
  // place.
  auto table = PartitionTable::read(path, why);
  if (!table) return false;
  std::vector<Partition> old = std::move(disk.partitions);
  disk.partitions.clear();
  disk.size = ImageFile::sizeOf(path);
  disk.scheme = table->scheme;
  disk.tableId = table->id;
  // Entries count in the table's sectors: start 2048 is byte 1048576 with 512-byte sectors, but
  // byte 8388608 with 4096-byte ones.
  uint64_t sector = table->sectorSize ? table->sectorSize : 512;
  for (const TableEntry& e : table->entries) {
    Partition p;
    p.index = e.index;
    p.offset = e.startLba * sector;
    p.size = e.sizeLba * sector;
    // A table may name sectors past the end of the disk; like a kernel, the
    // partition ends with the disk, so nothing written to it grows the image.
    p.size = p.offset < disk.size ? std::min(p.size, disk.size - p.offset) : 0;
    p.type = e.type;
    // An entry without a uuid gets one derived from table id, disk id and index, so it stays the
    // same between probes while those three do.
    p.uuid = !e.uuid.empty() ? e.uuid : Guid::derived(disk.tableId + ":" + disk.id + ":" + std::to_string(e.index));
    const Partition* before = oldAt(old, p.offset);
    p.volume = probeVolume(path, p.offset, p.size, p.type, before ? before->volume : std::nullopt);
    if (before) unmountLost(store, before->volume, p.volume);
    if (before && PartitionTypes::isApfs(p.type) && before->index != p.index) {
      if (Container* c = machine.containerOnStore(disk.partitionId(before->index))) c->store = disk.partitionId(p.index);
    }
    disk.partitions.push_back(std::move(p));
  }
  for (const Partition& o : old) {
    const Partition* now = oldAt(disk.partitions, o.offset);
    if (!now || !PartitionTypes::isApfs(now->type)) dropContainer(machine, store, disk.partitionId(o.index));
    // The loop above sees only starts that are still in the table; a volume at a vanished start is
    // unmounted here.
    if (!now) unmountLost(store, o.volume, std::nullopt);
  }
  // Copied because the next line overwrites disk.volume, and unmountLost() needs the mount point
  // from before.
  std::optional<FsVolume> wholeBefore = disk.volume;
  // A disk with a table has no volume of its own, so one that gained a table loses its whole-disk
  // record and mount.
  disk.volume = table->scheme.empty() ? probeVolume(path, 0, disk.size, "", disk.volume) : std::nullopt;
  unmountLost(store, wholeBefore, disk.volume);
  if (auto s = ImageFile::stamp(path)) disk.stamp = *s;
  return true;
}

bool refreshPartition(Machine& machine, Disk& disk, int index, const MachineStore& store, std::string* why) {
  auto it = std::find_if(disk.partitions.begin(), disk.partitions.end(), [&](const Partition& p) { return p.index == index; });
  if (it == disk.partitions.end()) return refresh(machine, disk, store, why);
  const std::string path = backingPath(disk, store);
  if (!ImageFile::stamp(path)) return refresh(machine, disk, store, why);
  std::optional<FsVolume> before = it->volume;
  it->volume = probeVolume(path, it->offset, it->size, it->type, before);
  unmountLost(store, before, it->volume);
  if (!PartitionTypes::isApfs(it->type)) dropContainer(machine, store, disk.partitionId(index));
  // The stamp covers the whole backing. Renewing it keeps isStale() from asking for a full probe,
  // which is right only if no other partition's bytes changed.
  if (auto stamp = ImageFile::stamp(path)) disk.stamp = *stamp;
  return true;
}

}  // namespace macsim::DiskProber
