// rename: a new name for a volume, written into its file system's label.
#include "diskutil/Verbs.h"
#include "image/DiskProber.h"
#include "image/FsLabeler.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/VolumeNames.h"
#include "model/VolumeRefs.h"

namespace macsim::Verbs {
namespace {

// The kinds whose new label is written into the backing itself; for the others rename() changes
// only the machine's model.
bool realFs(const std::string& kind) { return kind == "msdos" || kind == "exfat" || kind == "ntfs"; }

// Needs a target with a disk and a file system volume, as both are used unchecked; rename() calls
// it only for a volume of a realFs() kind. On false, `why` is for the caller's message.
bool relabel(ToolContext& ctx, Machine& m, const Target& t, const VolumeNames::Named& named, std::string* why) {
  Disk& disk = *t.disk;
  // Without a partition the file system fills the disk, so the range is 0 to disk.size.
  uint64_t offset = t.partition ? t.partition->offset : 0, size = t.partition ? t.partition->size : disk.size;
  std::string kind = t.fsVolume()->kind;
  std::string path = DiskProber::backingPath(disk, ctx.store());
  if (!FsLabeler::relabel(kind, named.label, path, offset, size, ctx.store().scratchFolder(), why)) return false;
  if (!DiskProber::refresh(m, disk, ctx.store(), why)) return false;
  // The refresh may have rebuilt the disk's volumes, so the target is looked up afresh by its id
  // instead of reusing pointers held in `t`. The model then takes the name, which is kept apart
  // from the label written to disk.
  Target again = lookup(m, ctx.store(), t.id);
  if (FsVolume* v = again.fsVolume()) v->name = named.name;
  return true;
}

}  // namespace

int rename(ToolContext& ctx, const Args& args) {
  if (args.size() != 2) return usage(ctx, "Usage: diskutil rename[Volume] MountPoint|DiskIdentifier|DeviceNode NewName");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = lookup(m, ctx.store(), args[0]);
  // An unknown target yields an empty list, so one test covers both failures and `t` picks the
  // message.
  auto volumes = t ? volumeOf(m, t) : std::vector<VolumeRef>{};
  if (volumes.empty()) {
    ctx.out(t ? "Error renaming " + t.id + ": it holds no volume\n" : "Unable to find disk for " + args[0] + "\n");
    return 1;
  }
  // A volume reference without a file system is an APFS volume; the kind decides the rules the new
  // name must meet.
  std::string kind = volumes.front().fs ? volumes.front().fs->kind : "apfs";
  std::string why;
  auto named = VolumeNames::forFileSystem(kind, args[1], &why);
  if (!named) {
    ctx.out("Error renaming " + t.id + ": " + why + "\n");
    return 1;
  }
  if (realFs(kind)) {
    if (!relabel(ctx, m, t, *named, &why)) {
      ctx.out("Error renaming " + t.id + ": " + why + "\n");
      return 1;
    }
  } else if (volumes.front().fs) {
    volumes.front().fs->name = volumes.front().fs->label = named->name;
  } else {
    volumes.front().apfs->name = named->name;
  }
  // Looked up again because relabel() refreshes the disk, after which the earlier references may
  // not hold.
  VolumeRef v = volumeOf(m, lookup(m, ctx.store(), t.id)).front();
  // A mounted volume's mount point follows the new name, and this has to be stored before the
  // commit below.
  if (v.mounted()) v.mountPoint() = Mounter::rename(m, ctx.store(), v.mountPoint(), named->name);
  if (!edit->commit()) return 1;
  ctx.out("Volume on " + t.id + " renamed to " + named->name + "\n");
  return 0;
}

}  // namespace macsim::Verbs
