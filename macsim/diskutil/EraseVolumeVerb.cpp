// eraseVolume: a new file system on one volume, or "free" to turn its
// partition into free space. Neighbouring partitions are not touched.
#include "diskutil/EraseSupport.h"
#include "diskutil/Verbs.h"
#include "image/DiskFormatter.h"
#include "image/DiskProber.h"
#include "image/PartitionTable.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Mounter.h"
#include "model/PartitionPlanner.h"
#include "model/RunningSystem.h"
#include "model/VolumeRefs.h"

namespace macsim::Verbs {
namespace {

int fail(ToolContext& ctx, const std::string& why) {
  ctx.out("Error: " + why + "\n");
  return 1;
}

// The order of steps matters: the disk is claimed first, so a refused claim leaves the mount and
// the container record as they were, and the checkpoint comes before the partition entry is
// removed, so a failed checkpoint leaves the table unchanged.
int makeFree(ToolContext& ctx, Edit& edit, const Target& t) {
  Machine& m = edit.machine();
  if (t.kind != Target::Kind::Partition) return fail(ctx, "only a partition can be turned into free space");
  ctx.out("Started erase on " + t.id + "\nUnmounting disk\n");
  std::string why;
  // Deleting the entry changes the disk's table: the whole disk is written.
  if (!DiskFormatter::claim(*t.disk, ctx.store(), t.id, 0, t.disk->size, &why)) return fail(ctx, why);
  if (t.partition->volume && !t.partition->volume->mountPoint.empty()) {
    Mounter::unmount(ctx.store(), t.partition->volume->mountPoint);
  }
  // A container lives on its store partition, so its record has to go with the partition;
  // otherwise it would name a store that is no longer in the table.
  if (Container* c = m.containerOnStore(t.id)) ApfsRecords::dropContainer(m, ctx.store(), c->id);
  if (!edit.checkpoint(*t.disk)) return 1;
  // The short circuit keeps refresh from running after a failed remove, and since both fill the
  // same string, the message printed is that of the step that failed.
  if (!PartitionTable::remove(DiskProber::backingPath(*t.disk, ctx.store()), t.partition->index, &why) ||
      !DiskProber::refresh(m, *t.disk, ctx.store(), &why)) {
    return fail(ctx, why);
  }
  if (!edit.commit()) return 1;
  ctx.out("Finished erase on " + t.id + "\n");
  return 0;
}

// Erasing an APFS volume resets its record instead of calling DiskFormatter: it gets the new name,
// a fresh UUID, the format's case rule, no encryption data and the usage of a new volume. Its
// identifier stays the same.
int eraseApfsVolume(ToolContext& ctx, Edit& edit, const Target& t, const Personality& fs, const std::string& name) {
  if (fs.kind != "apfs") return fail(ctx, t.id + " is an APFS Volume; only APFS formats can erase it");
  ApfsVolume& v = *t.volume;
  // The old mount point must be released before the record changes, because mounting under the new
  // name overwrites the only path to it held here.
  if (!v.mountPoint.empty()) Mounter::unmount(ctx.store(), v.mountPoint);
  v.name = name;
  v.uuid = Guid::random();
  v.caseSensitive = fs.caseSensitive;
  v.fileVault = v.locked = false;
  v.passwordRecord.clear();
  v.hint.clear();
  v.used = ApfsRecords::kNewVolumeBytes;
  v.mountPoint = Mounter::mount(edit.machine(), ctx.store(), name);
  if (!edit.commit()) return 1;
  ctx.out("Started APFS operation on " + t.id + "\nErasing APFS Volume " + t.id + "\nMounting APFS Volume\n"
          "Finished APFS operation on " + t.id + "\n");
  return 0;
}

}  // namespace

int eraseVolume(ToolContext& ctx, const Args& args) {
  if (args.size() != 3) return usage(ctx, "Usage: diskutil eraseVolume format name MountPoint|DiskIdentifier|DeviceNode");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  auto fs = EraseSupport::personality(ctx, m, args[0]);
  if (!fs) return 1;
  Target t = lookup(m, ctx.store(), args[2]);
  // Past this check the target is a whole disk, a partition or an APFS volume. The last one leaves
  // through eraseApfsVolume or makeFree, so the code that dereferences t.disk below sees only the
  // first two.
  if (!t || t.kind == Target::Kind::Container) return fail(ctx, "Unable to find a volume for " + args[2]);
  if (!EraseSupport::nameFits(ctx, *fs, args[1])) return 1;
  // A whole disk holding the system's container counts, not only the target's own volume.
  if (RunningSystem::includes(m, t)) return fail(ctx, "Could not unmount disk; the volume is in use by the system");
  // Handled ahead of the APFS branch, so "free" on an APFS volume or a whole disk gets makeFree's
  // answer that only a partition can become free space.
  if (fs->kind == "free") return makeFree(ctx, *edit, t);
  if (t.kind == Target::Kind::ApfsVolume) return eraseApfsVolume(ctx, *edit, t, *fs, args[1]);
  ctx.out("Started erase on " + t.id + "\nUnmounting disk\nErasing\n");
  std::string why;
  Disk& disk = *t.disk;
  auto checkpoint = [&] { return edit->checkpoint(disk); };
  // A partition is formatted in place by its index. A whole disk goes through layout with an empty
  // scheme, meaning no partition map, and one entry running from 0 to disk.size.
  bool ok = t.kind == Target::Kind::Partition
                ? DiskFormatter::formatPartition(m, disk, t.partition->index, ctx.store(), *fs, args[1], &why, checkpoint)
                : DiskFormatter::layout(m, disk, ctx.store(), "", {{*fs, args[1], 0, disk.size, false}}, &why, checkpoint);
  if (!ok) return fail(ctx, why);
  if (!edit->commit()) return 1;
  ctx.out("Mounting disk\nFinished erase on " + t.id + " " + args[1] + "\n");
  return 0;
}

}  // namespace macsim::Verbs
