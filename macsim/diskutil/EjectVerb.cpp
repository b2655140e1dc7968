// eject: unmounts every volume of a removable disk and takes the disk away.
#include <algorithm>

#include "Platform/DiskArbitration.h"
#include "diskutil/Verbs.h"
#include "model/ApfsRecords.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/RunningSystem.h"
#include "model/VolumeRefs.h"

namespace macsim::Verbs {

// The physical disk under a target (the store's disk for APFS).
static Disk* physicalDisk(Machine& m, const Target& t) {
  if (t.disk) return t.disk;
  if (!t.container) return nullptr;
  auto n = parseIdentifier(t.container->store);
  return n ? m.findDisk(identifierText({n->disk, -1})) : nullptr;
}

// The BSD names that go with an ejected disk: its partitions, then the disk.
static std::vector<std::string> namesOf(const Disk& disk) {
  std::vector<std::string> names;
  for (const Partition& p : disk.partitions) names.push_back(disk.partitionId(p.index));
  names.push_back(disk.id);
  return names;
}

int eject(ToolContext& ctx, const Args& args) {
  if (args.size() != 1) return usage(ctx, "Usage: diskutil eject MountPoint|DiskIdentifier|DeviceNode");
  // The programs registered for disk arbitration may refuse, as the system
  // asks them; the question is put before the machine is locked, since an
  // answer can take a while (a served volume's server is asked whether it is
  // in use).
  if (auto seen = ctx.machine()) {
    Target t = lookup(*seen, ctx.store(), args.front());
    if (Disk* disk = t ? physicalDisk(*seen, t) : nullptr) {
      if (auto dissent = vc::DiskArbitration::approveEject(disk->id, vc::DiskArbitration::folder(ctx.store().root()))) {
        ctx.out("Unable to eject " + disk->id + ": " + dissent->text + "\n");
        return 1;
      }
    }
  }
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = lookup(m, ctx.store(), args.front());
  Disk* disk = t ? physicalDisk(m, t) : nullptr;
  if (!disk) {
    ctx.out("Unable to find disk for " + args.front() + "\n");
    return 1;
  }
  std::string id = disk->id;
  if (disk->internal || RunningSystem::onDisk(m, id)) {
    ctx.out("Unable to eject " + id + (disk->internal ? ": the disk is internal\n" : ": the disk holds the running system\n"));
    return 1;
  }
  for (const VolumeRef& v : volumesOnDisk(m, id)) {
    if (v.mounted()) Mounter::unmount(ctx.store(), v.mountPoint());
  }
  for (const Partition& p : disk->partitions) {
    if (Container* c = m.containerOnStore(disk->partitionId(p.index))) ApfsRecords::dropContainer(m, ctx.store(), c->id);
  }
  std::vector<std::string> gone = namesOf(*disk);
  m.disks.erase(std::remove_if(m.disks.begin(), m.disks.end(), [&](const Disk& d) { return d.id == id; }), m.disks.end());
  if (!edit->commit()) return 1;
  edit.reset();
  for (const auto& name : gone) vc::DiskArbitration::disappeared(name, vc::DiskArbitration::folder(ctx.store().root()));
  ctx.out("Disk " + id + " ejected\n");
  return 0;
}

}  // namespace macsim::Verbs
