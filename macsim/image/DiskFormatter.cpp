/*
 * Puts new file systems on a disk in a fixed order: the bytes are prepared first, then the range
 * is claimed, mounts and containers are let go, the caller's gate is asked, and after that the
 * table and the prepared bytes are written. DiskProber::refresh then rebuilds the record from the
 * disk, and finish() adds what a probe cannot find, such as HFS+ and APFS records, display names
 * and mount points. layout() does this for a whole disk and formatPartition() for one entry. No
 * step is rolled back, so the order decides what a failure leaves behind.
 */
#include "image/DiskFormatter.h"

#include <algorithm>

#include "image/DiskProber.h"
#include "image/FsMaker.h"
#include "image/ImageFile.h"
#include "image/PartitionTable.h"
#include "image/PartitionTypes.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Mounter.h"
#include "model/VolumeNames.h"

namespace macsim::DiskFormatter {
namespace {

// The kinds made as real bytes. For "hfs" and "apfs" the answer is false: prepareBytes() then
// passes FsMaker an empty kind, and labelFor() gives no label.
bool realFs(const std::string& kind) { return kind == "msdos" || kind == "exfat" || kind == "ntfs"; }

// An unformatted partition still needs a type in the table. A 36-character rawType is taken as a
// GUID by its length alone, and on GPT only; on MBR the same text falls through to the scheme's
// hfs type, as does any name not listed.
std::string rawTypeFor(const std::string& scheme, const std::string& rawType) {
  if (rawType == "Apple_APFS") return PartitionTypes::typeFor(scheme, "apfs", "");
  if (rawType == "Microsoft Basic Data") return PartitionTypes::typeFor(scheme, "exfat", "");
  if (rawType == "EFI") return PartitionTypes::typeFor(scheme, "efi", "");
  if (rawType.size() == 36 && scheme == "GPT") return Guid::upper(rawType);
  return PartitionTypes::typeFor(scheme, "hfs", "");
}

// `madeFat`: the FAT the formatter made, which the type must name.
std::string typeFor(const std::string& scheme, const PlannedPartition& p, const std::string& madeFat) {
  // Tested first, so an EFI entry gets the efi type whatever its personality says.
  if (p.efi) return PartitionTypes::typeFor(scheme, "efi", "");
  if (p.fs.kind == "raw") return rawTypeFor(scheme, p.fs.rawType);
  // The FAT really made wins over the one asked for, and FAT32 stands in when neither is known. A
  // plan without a version whose prepared bytes came out as "FAT16" is therefore typed as FAT16.
  std::string fatVersion = !madeFat.empty() ? madeFat : p.fs.fatVersion.empty() ? "FAT32" : p.fs.fatVersion;
  return PartitionTypes::typeFor(scheme, p.fs.kind, fatVersion, p.offset, p.size);
}

// One partition's new bytes, made ahead of the first write to the disk.
struct Pending {
  bool write = false;  // raw partitions keep their bytes
  // Counted in bytes from the start of the backing; 0 when the file system fills the whole disk.
  uint64_t offset = 0;
  FsMaker::Prepared prepared;
};

// Works in the store's scratch folder and leaves the disk alone, so a failure here costs nothing.
// A raw personality succeeds with `write` still false, which later makes placeBytes() skip it.
bool prepareBytes(const Disk& disk, const MachineStore& store, const Personality& fs, const std::string& label,
                  uint64_t offset, uint64_t size, Pending& out, std::string* why) {
  out.offset = offset;
  if (fs.kind == "raw") return true;
  FsSpec spec;
  spec.kind = realFs(fs.kind) ? fs.kind : "";
  spec.fatVersion = fs.fatVersion;
  spec.label = label;
  spec.sectorSize = disk.blockSize;
  // The count of blocks ahead of the partition, in the disk's own block size: offset 1048576 with
  // 512-byte blocks gives 2048. blockSize must not be zero.
  spec.hiddenSectors = offset / disk.blockSize;
  auto prepared = FsMaker::prepare(spec, size, store.scratchFolder(), why);
  if (!prepared) return false;
  out.prepared = std::move(*prepared);
  out.write = true;
  return true;
}

bool placeBytes(const Disk& disk, const MachineStore& store, const Pending& p, std::string* why) {
  return !p.write || FsMaker::place(p.prepared, DiskProber::backingPath(disk, store), p.offset, why);
}

// An empty function means the caller set no gate, and counts as a yes.
bool passGate(const BeforeWrite& beforeWrite, std::string* why) {
  if (!beforeWrite || beforeWrite()) return true;
  if (why) *why = "the machine could not be saved before writing";
  return false;
}

// Gives a freshly probed file system its records, display name and mount point.
void finish(Machine& machine, Disk& disk, const MachineStore& store, std::optional<FsVolume>& volume,
            const std::string& id, uint64_t size, const Personality& fs, const std::string& name, bool efi) {
  // Returns before the mounting below: the container is recorded with this partition's id as its
  // store, and `volume` stays as the probe left it.
  if (fs.kind == "apfs") {
    ApfsRecords::createContainer(machine, store, id, name, fs.caseSensitive, true);
    return;
  }
  // The probe yields no HFS+ volume of its own, so the record is built here from the request, with
  // a random uuid.
  if (fs.kind == "hfs") {
    FsVolume v;
    v.kind = "hfs";
    v.label = v.name = name;
    v.volumeUuid = Guid::random();
    v.journaled = fs.journaled;
    v.caseSensitive = fs.caseSensitive;
    v.totalBytes = size;
    // Capped by the size, so a tiny volume never shows more used than it has in total.
    v.usedBytes = std::min<uint64_t>(size, ApfsRecords::kNewVolumeBytes);
    volume = v;
  }
  if (!volume) return;
  if (!efi) {
    if (realFs(fs.kind)) {
      std::string ignored;
      // The probe took the on-disk label as the name; the display form of the requested name
      // replaces it. When the name is refused, the probed one stays.
      if (auto named = VolumeNames::forFileSystem(volume->kind, name, &ignored)) volume->name = named->name;
    }
    // Comes last because the mount is made under the volume's final name.
    volume->mountPoint = Mounter::mount(machine, store, volume->name);
  }
}

// The on-disk form of the name. A name the file system refuses gives an empty label and the reason
// is dropped, so names must be checked before they get here.
std::string labelFor(const Personality& fs, const std::string& name) {
  if (!realFs(fs.kind)) return {};
  std::string ignored;
  auto named = VolumeNames::forFileSystem(fs.kind, name, &ignored);
  return named ? named->label : std::string();
}

}  // namespace

bool claim(const Disk& disk, const MachineStore& store, const std::string& id, uint64_t offset, uint64_t length,
           std::string* why) {
  std::string inUse;
  if (ImageFile::claimWindow(DiskProber::backingPath(disk, store), offset, length, &inUse)) return true;
  if (why) *why = "Could not unmount " + id + ": " + inUse;
  return false;
}

// Containers are found through the partition ids, so this has to run while the record still lists
// the old partitions.
void release(Machine& machine, Disk& disk, const MachineStore& store) {
  auto unmount = [&](std::optional<FsVolume>& v) {
    if (v && !v->mountPoint.empty()) Mounter::unmount(store, v->mountPoint);
  };
  unmount(disk.volume);
  for (Partition& p : disk.partitions) {
    unmount(p.volume);
    if (Container* c = machine.containerOnStore(disk.partitionId(p.index))) {
      ApfsRecords::dropContainer(machine, store, c->id);
    }
  }
}

bool layout(Machine& machine, Disk& disk, const MachineStore& store, const std::string& scheme,
            const std::vector<PlannedPartition>& plan, std::string* why, const BeforeWrite& beforeWrite) {
  // Without a table there is room for one file system, and the code below relies on plan.front()
  // being it. `why` is not set here.
  if (scheme.empty() && plan.size() != 1) return false;
  std::vector<Pending> pending(plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    const PlannedPartition& p = plan[i];
    std::string label = p.efi ? "EFI" : labelFor(p.fs, p.name);
    uint64_t offset = scheme.empty() ? 0 : p.offset, size = scheme.empty() ? disk.size : p.size;
    if (!prepareBytes(disk, store, p.fs, label, offset, size, pending[i], why)) return false;
  }
  // Claimed before release(), so a disk in use is refused with its volumes still mounted.
  if (!claim(disk, store, disk.id, 0, disk.size, why)) return false;
  release(machine, disk, store);
  // A refusal here leaves the disk's bytes as they were, though its volumes are already unmounted.
  if (!passGate(beforeWrite, why)) return false;
  std::string path = DiskProber::backingPath(disk, store);
  if (!scheme.empty()) {
    TableInfo table;
    table.scheme = scheme;
    table.id = scheme == "GPT" ? Guid::random() : "";
    for (size_t i = 0; i < plan.size(); ++i) {
      const PlannedPartition& p = plan[i];
      TableEntry e;
      // Entries are numbered from 1 in plan order; the last loop of this method pairs plan and
      // partitions by the same order.
      e.index = static_cast<int>(i) + 1;
      // The table counts in units of 512 bytes: an offset of 1048576 becomes sector 2048, and a
      // size of 209715200 becomes 409600 sectors.
      e.startLba = p.offset / 512;
      e.sizeLba = p.size / 512;
      e.type = typeFor(scheme, p, pending[i].prepared.fatVersion);
      if (p.efi) e.name = "EFI System Partition";
      table.entries.push_back(e);
    }
    if (!PartitionTable::write(path, table, why)) return false;
  }
  for (const Pending& p : pending) {
    if (!placeBytes(disk, store, p, why)) return false;
  }
  // refresh() carries old volumes over to partitions with the same start. Emptying the record
  // first keeps a former mount point or HFS+ record from passing to the new file system.
  disk.partitions.clear();
  disk.volume.reset();
  if (!DiskProber::refresh(machine, disk, store, why)) return false;
  if (scheme.empty()) {
    finish(machine, disk, store, disk.volume, disk.id, disk.size, plan.front().fs, plan.front().name, false);
    return true;
  }
  // Bounded by both lists, since the table read back may hold fewer entries than the plan.
  for (size_t i = 0; i < plan.size() && i < disk.partitions.size(); ++i) {
    Partition& part = disk.partitions[i];
    finish(machine, disk, store, part.volume, disk.partitionId(part.index), part.size, plan[i].fs, plan[i].name,
           plan[i].efi);
  }
  return true;
}

bool formatPartition(Machine& machine, Disk& disk, int index, const MachineStore& store, const Personality& fs,
                     const std::string& name, std::string* why, const BeforeWrite& beforeWrite) {
  auto it = std::find_if(disk.partitions.begin(), disk.partitions.end(), [&](const Partition& p) { return p.index == index; });
  if (it == disk.partitions.end()) return false;
  Pending pending;
  if (!prepareBytes(disk, store, fs, labelFor(fs, name), it->offset, it->size, pending, why)) return false;
  PlannedPartition plan{fs, name, it->offset, it->size, false};
  std::string type = typeFor(disk.scheme, plan, pending.prepared.fatVersion);
  // A new type changes the disk's table: the whole disk is written then.
  const bool retype = !PartitionTypes::isEfi(it->type) && !(it->type == type);
  if (!claim(disk, store, disk.partitionId(index), retype ? 0 : it->offset, retype ? disk.size : it->size, why)) {
    return false;
  }
  if (it->volume && !it->volume->mountPoint.empty()) Mounter::unmount(store, it->volume->mountPoint);
  if (Container* c = machine.containerOnStore(disk.partitionId(index))) ApfsRecords::dropContainer(machine, store, c->id);
  if (!passGate(beforeWrite, why)) return false;
  std::string path = DiskProber::backingPath(disk, store);
  if (retype && !PartitionTable::setType(path, disk.scheme, index, type, why)) return false;
  if (!placeBytes(disk, store, pending, why)) return false;
  // Reset before refresh(), which would otherwise merge the erased volume's record into the new
  // one.
  it->volume.reset();
  if (!DiskProber::refresh(machine, disk, store, why)) return false;
  // refresh() has rebuilt disk.partitions, so `it` no longer points at a live element and the
  // partition is looked up again by its index.
  for (Partition& p : disk.partitions) {
    if (p.index == index) finish(machine, disk, store, p.volume, disk.partitionId(index), p.size, fs, name, false);
  }
  return true;
}

}  // namespace macsim::DiskFormatter
