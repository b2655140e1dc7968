// asr --source /dev/S --target /dev/T --erase [--sourcevolumeUUID U]: a block
// copy of a partition or disk, or of one APFS volume of a container.
#include "image/DiskProber.h"
#include "image/ImageFile.h"
#include "image/PartitionTable.h"
#include "image/PartitionTypes.h"
#include "image/TableReadBack.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/RunningSystem.h"
#include "model/Text.h"
#include "model/VolumeRefs.h"
#include "tools/AsrOptions.h"

namespace macsim {
namespace {

constexpr size_t kSector = 512;  // images use 512-byte sectors
constexpr char kRestored[] = "\tRestoring  ....10....20....30....40....50....60....70....80....90....100\n";
constexpr char kVerified[] = "\tVerifying  ....10....20....30....40....50....60....70....80....90....100\n";

struct Window {
  Target target;
  Disk* disk = nullptr;
  Partition* partition = nullptr;  // nullptr: the whole disk
  uint64_t offset = 0, length = 0;
  std::string id;  // the partition or disk the window is
};

std::optional<Window> window(Machine& m, const MachineStore& store, const std::string& arg) {
  Target t = lookup(m, store, arg);
  if (t.kind == Target::Kind::Container || t.kind == Target::Kind::ApfsVolume) t = lookup(m, store, t.container->store);
  Window w;
  w.target = t;
  if (t.kind == Target::Kind::Partition) {
    w = {t, t.disk, t.partition, t.partition->offset, t.partition->size, t.id};
  } else if (t.kind == Target::Kind::Disk) {
    w = {t, t.disk, nullptr, 0, t.disk->size, t.id};
  } else {
    return std::nullopt;
  }
  return w;
}

int refuse(ToolContext& ctx, const std::string& why) {
  ctx.out("\tValidating target...done\n\tValidating source...done\n");
  ctx.out("asr: " + why + "\n");
  return 1;
}

void copyVolume(Machine& m, const MachineStore& store, Container& into, const ApfsVolume& from) {
  ApfsVolume& v = ApfsRecords::addVolume(m, store, into, from.name, from.caseSensitive, false);
  std::string id = v.id, uuid = v.uuid;
  v = from;
  v.id = id;
  v.uuid = uuid;
  v.groupUuid = from.groupUuid.empty() ? "" : Guid::derived(into.uuid + from.groupUuid);
  v.mountPoint.clear();
  bool running = from.mountPoint == "/" || from.mountPoint.rfind("System/Volumes/", 0) == 0;
  if (!v.locked && (running || !from.mountPoint.empty())) v.mountPoint = Mounter::mount(m, store, v.name);
}

void clearContainer(const MachineStore& store, Container& c) {
  for (ApfsVolume& v : c.volumes) {
    if (!v.mountPoint.empty()) Mounter::unmount(store, v.mountPoint);
  }
  c.volumes.clear();
}

int copyOneVolume(ToolContext& ctx, Edit& edit, const Window& src, const Window& dst, const AsrOptions& o) {
  Machine& m = edit.machine();
  Container* from = m.containerOnStore(src.id);
  Container* into = m.containerOnStore(dst.id);
  if (!from || !into) return refuse(ctx, "--sourcevolumeUUID needs an APFS container as source and target");
  const ApfsVolume* volume = nullptr;
  for (const ApfsVolume& v : from->volumes) volume = Guid::upper(v.uuid) == Guid::upper(o.sourceVolumeUuid) ? &v : volume;
  if (!volume) return refuse(ctx, "no volume with the UUID " + o.sourceVolumeUuid + " in " + from->id);
  if (o.erase) clearContainer(ctx.store(), *into);
  copyVolume(m, ctx.store(), *into, *volume);
  return 0;
}

int verifyFailed(ToolContext& ctx, const Window& dst, const std::string& why) {
  ctx.out(std::string(kRestored) + "\tVerifying  ....\nasr: verify failed: /dev/" + dst.id + ": " + why + "\n");
  return 1;
}

// The volume a source holds: its partition's, or a disk's that is one
// volume without a table.
const std::optional<FsVolume>& volumeOf(const Window& src) {
  return src.partition ? src.partition->volume : src.disk->volume;
}

// A restore into a partition whose type follows the source: a partition's,
// or a disk's that is one volume (a disk with a table of its own nests it).
bool typed(const Window& src, const Window& dst) { return dst.partition && (src.partition || src.disk->volume); }

// The source volume's file system as PartitionTypes names it; "" when it is not known.
std::string fileSystemOf(Machine& m, const Window& src) {
  if (m.containerOnStore(src.id)) return "apfs";
  return volumeOf(src) ? volumeOf(src)->kind : "";
}

// The type a target partition takes from its source: within one table kind
// a partition's own; otherwise the one the target's kind has for the
// volume's file system. "" when that kind has none for it.
std::string restoredType(Machine& m, const Window& src, const Window& dst) {
  if (src.partition && src.disk->scheme == dst.disk->scheme) return src.partition->type;
  const std::optional<FsVolume>& fs = volumeOf(src);
  return PartitionTypes::volumeType(dst.disk->scheme, fileSystemOf(m, src), fs ? fs->fatVersion : "", dst.offset,
                                    dst.length)
      .value_or("");
}

// Why a volume cannot be restored into a partition, before anything is
// written; "" when it can.
std::string typeRefusal(Machine& m, const Window& src, const Window& dst) {
  if (!typed(src, dst) || !restoredType(m, src, dst).empty()) return {};
  const std::string kind = fileSystemOf(m, src);
  return "the target's " + dst.disk->scheme + " table has no partition type for " +
         (kind.empty() ? std::string("a volume whose file system is not known") : "the source's file system (" + kind + ")");
}

// sfdisk's change of the entry, then the entry as the device itself holds it.
bool setType(const std::string& path, const Disk& disk, const Partition& p, const std::string& type, std::string* why) {
  if (!PartitionTable::setType(path, disk.scheme, p.index, type, why)) return false;
  const std::optional<std::string> held = TableReadBack::entryType(path, disk.scheme, p.index, why);
  if (!held) return false;
  if (Text::iequals(*held, type)) return true;
  *why = "the table on the disk gives partition " + std::to_string(p.index) + " the type " + *held + " where " + type +
         " was written";
  return false;
}

// In a larger partition an NTFS volume's backup boot sector also goes to
// the partition's last sector, where the checkers look for it; read back
// from the device as the rest of the copy is.
int copyBackupBootSector(ToolContext& ctx, const Window& src, const Window& dst, const std::string& srcPath,
                         const std::string& dstPath) {
  const std::string boot = ImageFile::readBytes(srcPath, src.offset, kSector);
  if (boot.size() != kSector) return refuse(ctx, "the copy failed: the source cannot be read");
  const uint64_t at = dst.offset + dst.length - kSector;
  std::string why;
  if (!ImageFile::writeBytes(dstPath, at, boot, &why)) return refuse(ctx, "the copy failed: " + why);
  if (!ImageFile::verifyBytes(dstPath, at, boot, &why)) {
    return verifyFailed(ctx, dst, "the volume's backup boot sector: " + why);
  }
  return 0;
}

int copyWhole(ToolContext& ctx, Edit& edit, const Window& src, const Window& dst) {
  Machine& m = edit.machine();
  const MachineStore& store = ctx.store();
  const std::string type = typed(src, dst) ? restoredType(m, src, dst) : "";
  // What the restore writes is its alone before anything is unmounted or
  // written: the target, and the disk's table too when the type changes.
  const bool retyped = !type.empty() && !Text::iequals(type, dst.partition->type);
  std::string why;
  if (!ImageFile::claimWindow(DiskProber::backingPath(*dst.disk, store), retyped ? 0 : dst.offset,
                              retyped ? dst.disk->size : dst.length, &why)) {
    return refuse(ctx, "the target " + dst.id + " cannot be written: " + why);
  }
  for (VolumeRef& v : volumesOnDisk(m, dst.disk->id)) {
    if (v.mounted() && (!dst.partition || v.id == dst.id || v.apfs)) Mounter::unmount(store, v.mountPoint());
  }
  if (!edit.checkpoint(*dst.disk)) return 1;
  std::optional<Container> sourceContainer;
  if (Container* c = m.containerOnStore(src.id)) sourceContainer = *c;
  std::optional<FsVolume> sourceFs = src.partition ? src.partition->volume : src.disk->volume;
  if (Container* c = m.containerOnStore(dst.id)) ApfsRecords::dropContainer(m, store, c->id);
  std::string dstPath = DiskProber::backingPath(*dst.disk, store);
  const std::string srcPath = DiskProber::backingPath(*src.disk, store);
  if (!ImageFile::copyWindow(srcPath, src.offset, dstPath, dst.offset, src.length, &why)) {
    return refuse(ctx, "the copy failed: " + why);
  }
  // The restore says it verified only what it read back from the target disk itself.
  if (!ImageFile::verifyWindow(srcPath, src.offset, dstPath, dst.offset, src.length, &why)) {
    return verifyFailed(ctx, dst, why);
  }
  if (sourceFs && sourceFs->kind == "ntfs" && dst.length > src.length) {
    if (const int status = copyBackupBootSector(ctx, src, dst, srcPath, dstPath); status != 0) return status;
  }
  if (retyped && !setType(dstPath, *dst.disk, *dst.partition, type, &why)) {
    return refuse(ctx, "the partition type of the target could not be set: " + why);
  }
  std::string dstId = dst.id, whole = dst.disk->id;
  // Only the copied partition changed unless its table entry did.
  const bool probed = dst.partition && !retyped ? DiskProber::refreshPartition(m, *dst.disk, dst.partition->index, store, &why)
                                                : DiskProber::refresh(m, *dst.disk, store, &why);
  if (!probed) return refuse(ctx, why);
  Target again = lookup(m, store, dstId);
  if (sourceFs && sourceFs->kind == "hfs" && again.kind == Target::Kind::Partition) {
    again.partition->volume = *sourceFs;
    again.partition->volume->volumeUuid = Guid::random();
    again.partition->volume->mountPoint.clear();
  } else if (FsVolume* fs = again.fsVolume(); fs && sourceFs && fs->fsUuid == sourceFs->fsUuid) {
    fs->name = sourceFs->name;
  }
  if (sourceContainer && again.kind == Target::Kind::Partition) {
    std::string id = ApfsRecords::createContainer(m, store, dstId, "tmp", false, false);
    Container* c = m.findContainer(id);
    c->volumes.clear();
    for (const ApfsVolume& v : sourceContainer->volumes) copyVolume(m, store, *c, v);
  }
  for (VolumeRef& v : volumeOf(m, lookup(m, store, dstId))) {
    if (!v.mounted() && !v.efi) v.mountPoint() = Mounter::mount(m, store, v.name());
  }
  (void)whole;
  return 0;
}

}  // namespace

int asrBlockCopy(ToolContext& ctx, const AsrOptions& o) {
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  auto src = window(m, ctx.store(), o.source);
  auto dst = window(m, ctx.store(), o.target);
  if (!src) return refuse(ctx, "could not find the source " + o.source);
  if (!dst) return refuse(ctx, "could not find the target " + o.target);
  if (!o.erase && o.sourceVolumeUuid.empty()) return refuse(ctx, "a block restore needs --erase");
  bool overlap = src->disk == dst->disk && src->offset < dst->offset + dst->length && dst->offset < src->offset + src->length;
  if (overlap) return refuse(ctx, "the source and the target overlap");
  if (RunningSystem::onDisk(m, dst->disk->id) || RunningSystem::within(m, dst->target)) {
    return refuse(ctx, "the target is in use by the running system");
  }
  if (o.sourceVolumeUuid.empty() && dst->length < src->length) {
    return refuse(ctx, "the target (" + std::to_string(dst->length) + " bytes) is smaller than the source (" +
                           std::to_string(src->length) + " bytes)");
  }
  // The target partition's type is decided before the first write: a restore
  // that cannot give it one refuses with the target untouched.
  if (const std::string why = o.sourceVolumeUuid.empty() ? typeRefusal(m, *src, *dst) : ""; !why.empty()) {
    return refuse(ctx, why);
  }
  ctx.out("\tValidating target...done\n\tValidating source...done\n\tValidating sizes...done\n");
  int status = o.sourceVolumeUuid.empty() ? copyWhole(ctx, *edit, *src, *dst) : copyOneVolume(ctx, *edit, *src, *dst, o);
  if (status != 0 || !edit->commit()) return 1;
  ctx.out(std::string(kRestored) + (o.sourceVolumeUuid.empty() ? kVerified : "") + "Restored target device is /dev/" +
          dst->id + ".\nRestore completed successfully.\n");
  return 0;
}

}  // namespace macsim
