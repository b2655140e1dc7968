// mount, unmount, mountDisk, unmountDisk.
#include "Platform/DiskArbitration.h"
#include "diskutil/Verbs.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/RunningSystem.h"
#include "model/VolumeRefs.h"

namespace macsim::Verbs {
namespace {

Target find(ToolContext& ctx, Machine& machine, const std::string& arg) {
  Target t = lookup(machine, ctx.store(), arg);
  if (!t) ctx.out("Unable to find disk for " + arg + "\n");
  return t;
}

// The programs registered for disk arbitration are asked first; `refusal`
// gets the text of one that dissents.
bool mountOne(Machine& machine, const MachineStore& store, const VolumeRef& v, std::string* refusal = nullptr) {
  // A mounted volume counts as success and no program is asked. A locked one fails with `refusal`
  // untouched, which is how mount tells it from a dissent.
  if (v.mounted()) return true;
  if (v.locked()) return false;
  if (auto dissent = vc::DiskArbitration::approveMount(v.id, vc::DiskArbitration::folder(store.root()))) {
    if (refusal) *refusal = dissent->text;
    return false;
  }
  // The path is stored through the reference and mounted() is read afterwards, so the outcome of
  // Mounter::mount decides the result.
  v.mountPoint() = Mounter::mount(machine, store, v.name());
  return v.mounted();
}

}  // namespace

int mount(ToolContext& ctx, const Args& given) {
  Args args = given;
  // takeFlag works on a copy, since `given` is const; with the flag gone, exactly one word, the
  // device, has to remain.
  takeFlag(args, "readOnly");
  if (args.size() != 1) return usage(ctx, "Usage: diskutil mount [readOnly] [-mountPoint Path] Device");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = find(ctx, m, args.front());
  if (!t) return 1;
  auto volumes = volumeOf(m, t);
  std::string refusal;
  // The empty test comes first because front() on an empty list is undefined. Three failures are
  // told apart below: a dissent prints its own text, a target without a volume gets the mountDisk
  // hint, and the rest get the hint about unlocking.
  if (volumes.empty() || !mountOne(m, ctx.store(), volumes.front(), &refusal)) {
    if (!refusal.empty()) {
      ctx.out("Volume on " + t.id + " failed to mount: " + refusal + "\n");
      return 1;
    }
    ctx.out("Volume on " + t.id + " failed to mount\n");
    if (volumes.empty()) ctx.out("If it has a partitioning scheme, use \"diskutil mountDisk\"\n");
    else ctx.out("If the volume is an APFS Volume, try the \"diskutil apfs unlockVolume\" verb\n");
    return 1;
  }
  if (!edit->commit()) return 1;
  ctx.out("Volume " + volumes.front().name() + " on " + t.id + " mounted\n");
  return 0;
}

int unmount(ToolContext& ctx, const Args& given) {
  Args args = given;
  takeFlag(args, "force");
  if (args.size() != 1) return usage(ctx, "Usage: diskutil unmount [force] MountPoint|DiskIdentifier|DeviceNode");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = find(ctx, m, args.front());
  if (!t) return 1;
  auto volumes = volumeOf(m, t);
  if (volumes.empty() || !volumes.front().mounted()) {
    ctx.out(t.id + " was already unmounted or it has a partitioning scheme so use \"diskutil unmountDisk\" instead\n");
    return 1;
  }
  const VolumeRef& v = volumes.front();
  // Tested before Mounter is called, so a refused system volume stays mounted.
  if (v.system()) {
    ctx.out("Volume " + v.name() + " on " + t.id + " failed to unmount: dissented by PID 0 (kernel_task)\n");
    return 1;
  }
  // Taken before the unmount and commit, so the final message does not depend on the state of `v`
  // afterwards.
  std::string name = v.name();
  Mounter::unmount(ctx.store(), v.mountPoint());
  if (!edit->commit()) return 1;
  ctx.out("Volume " + name + " on " + t.id + " unmounted\n");
  return 0;
}

int mountDisk(ToolContext& ctx, const Args& args) {
  if (args.size() != 1) return usage(ctx, "Usage: diskutil mountDisk MountPoint|DiskIdentifier|DeviceNode");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = find(ctx, m, args.front());
  if (!t) return 1;
  // A whole disk or container stands for all its volumes, while a partition or APFS volume stands
  // for itself. Only in the second case does a failure count: a locked volume on a whole disk is
  // passed over and the command still succeeds, but naming that volume directly returns 1.
  bool whole = t.kind == Target::Kind::Disk || t.kind == Target::Kind::Container;
  auto volumes = whole ? volumesOnDisk(m, t.id) : volumeOf(m, t);
  bool failed = !whole && volumes.empty();
  for (const VolumeRef& v : volumes) {
    // The test of `whole` lets the EFI partition be mounted when it is named directly.
    if (v.efi && whole) continue;  // the EFI system partition is not mounted with its disk
    if (!mountOne(m, ctx.store(), v) && !whole) failed = true;
  }
  if (failed) {
    ctx.out("Volume(s) failed to mount on " + t.id + "\n");
    return 1;
  }
  if (!edit->commit()) return 1;
  ctx.out("Volume(s) mounted successfully\n");
  return 0;
}

int unmountDisk(ToolContext& ctx, const Args& given) {
  Args args = given;
  takeFlag(args, "force");
  if (args.size() != 1) return usage(ctx, "Usage: diskutil unmountDisk [force] MountPoint|DiskIdentifier|DeviceNode");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = find(ctx, m, args.front());
  if (!t) return 1;
  // Unlike mountDisk, this widens a smaller target to its whole disk: naming one partition
  // unmounts the mounted volumes of the entire disk.
  std::string whole = t.wholeId();
  // Checked before the loop, so a refusal leaves every volume mounted instead of stopping halfway.
  if (RunningSystem::onDisk(m, whole)) {
    ctx.out("Unmount of " + whole + " failed: at least one volume could not be unmounted\n");
    return 1;
  }
  auto volumes = volumesOnDisk(m, whole);
  for (const VolumeRef& v : volumes) {
    // Volumes that are not mounted are skipped, so a disk with nothing mounted still reports
    // success.
    if (v.mounted()) Mounter::unmount(ctx.store(), v.mountPoint());
  }
  if (!edit->commit()) return 1;
  ctx.out("Unmount of all volumes on " + whole + " was successful\n");
  return 0;
}

}  // namespace macsim::Verbs
