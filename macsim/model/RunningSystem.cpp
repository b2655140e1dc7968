/*
 * Each question comes down to whether some volume is both mounted and a system volume. onDisk()
 * asks it of a whole disk or container, includes() picks the volumes a target would destroy, and
 * within() widens that to the enclosing container or disk.
 */
#include "model/RunningSystem.h"

#include "model/VolumeRefs.h"

namespace macsim::RunningSystem {

bool onDisk(Machine& machine, const std::string& wholeId) {
  for (const VolumeRef& v : volumesOnDisk(machine, wholeId)) {
    if (v.mounted() && v.system()) return true;
  }
  return false;
}

bool includes(Machine& machine, const Target& t) {
  switch (t.kind) {
    case Target::Kind::Disk:
    case Target::Kind::Container:
      return onDisk(machine, t.id);
    case Target::Kind::Partition: {
      // A partition may hold a container rather than a volume of its own, so the container on it
      // is checked first.
      if (Container* c = machine.containerOnStore(t.id); c && onDisk(machine, c->id)) return true;
      auto own = volumeOf(machine, t);
      return !own.empty() && own.front().mounted() && own.front().system();
    }
    case Target::Kind::ApfsVolume: {
      VolumeRef own{t.id, nullptr, t.volume, false};
      if (own.mounted() && own.system()) return true;
      // An unmounted volume still counts if it has a role in the running system's container; one
      // without a role does not, though within() reports it.
      return !t.volume->roles.empty() && onDisk(machine, t.container->id);
    }
    case Target::Kind::None:
      break;
  }
  return false;
}

bool within(Machine& machine, const Target& t) {
  if (t.kind == Target::Kind::ApfsVolume) return onDisk(machine, t.container->id);
  if (t.kind == Target::Kind::Partition) return includes(machine, t) || onDisk(machine, t.disk->id);
  return includes(machine, t);
}

}  // namespace macsim::RunningSystem
