/*
 * Reduces a freshly scanned tree, in place, to what differs from the current one. It walks the
 * current tree from disks to containers to volumes: a vanished node is put back as a marked copy,
 * an unchanged volume is detached, and parents left empty are detached after it. New devices are
 * not visited by that walk and so remain. Identifiers of vanished volumes gather in m_gone, from
 * which Result() picks those the NTFS write service had mounted.
 */
#include "LogicalLayer/DeviceModule/DeviceFiltration.h"

#include "LogicalLayer/DeviceModule/ContainerManger.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"

namespace {

std::string IdOf(const std::optional<std::string>& identifier) { return identifier.value_or(std::string()); }

// A stand-in for a vanished node: a new node over the same record, with the
// node's state and children, marked vanished.
std::shared_ptr<DiskItem> MarkedCopy(const DiskItem& gone) {
  auto disk = std::make_shared<DiskItem>();
  disk->Init(gone.GetBaseInfo());
  ContainerManger containers;
  VolumeManager volumes;
  disk->Copy(gone, containers, volumes);
  disk->SetControlType(DiskItem::kChangeVanished);
  return disk;
}

std::shared_ptr<ContainerItem> MarkedCopy(const ContainerItem& gone, const std::shared_ptr<DiskItem>& parent) {
  auto container = std::make_shared<ContainerItem>();
  container->Init(gone.GetBaseInfo(), parent);
  // Copy() registers the new volumes in a manager. This throwaway one takes them, so they hang
  // under the marked container but are not found by identifier in the filtered tree.
  VolumeManager volumes;
  container->Copy(gone, volumes);
  container->SetControlType(DiskItem::kChangeVanished);
  return container;
}

template <typename Parent>
std::shared_ptr<VolumeItem> MarkedCopy(const VolumeItem& gone, const std::shared_ptr<Parent>& parent) {
  std::shared_ptr<VolumeItem> volume = VolumeItem::CopyOf(gone, parent);
  volume->SetDevControlType(DiskItem::kChangeVanished);
  return volume;
}

// Tries both kinds of parent, since only the one that holds the volume is set. The volume
// manager's entry stays, so the volume can still be looked up.
void RemoveFromParent(const VolumeItem& volume, const std::string& identifier) {
  if (auto disk = volume.GetParentDisk()) disk->DelVolumeItemById(identifier);
  if (auto container = volume.GetParentContainer()) container->DelVolumeItemById(identifier);
}

}  // namespace

DeviceFiltration::Outcome DeviceFiltration::DiskFiltration(const DeviceTree& current, DeviceTree& copy) {
  DeviceFiltration filtration(current, copy);
  filtration.DisksStep();
  return filtration.Result();
}

bool DeviceFiltration::SrcCmpTgtDisk(const DiskItem& current, const DiskItem& fresh) {
  return current.GetDiskType() == fresh.GetDiskType() && current.GetDiskSize() == fresh.GetDiskSize() &&
         current.GetBlockSize() == fresh.GetBlockSize();
}

bool DeviceFiltration::SrcCmpTgtVolume(const VolumeItem& current, const VolumeItem& fresh) {
  // A volume mounted through the NTFS write service's BitLocker mount keeps
  // that name in the model; it counts as unchanged while still so mounted.
  if (current.GetFilesystemName() == "BitLocker") {
    const auto& record = current.GetBaseInfo();
    return record && record->iMountState == TwkVolumeEntry::kMountedByNfsService;
  }
  const std::optional<std::string> mountPoint = current.GetMountPoint();
  // Both mount points must exist and match, so a volume mounted in neither tree counts as changed
  // and stays in the result.
  return mountPoint && fresh.GetMountPoint() && *mountPoint == *fresh.GetMountPoint() &&
         current.GetTotalSize() == fresh.GetTotalSize() && current.GetBlockSize() == fresh.GetBlockSize();
}

void DeviceFiltration::DisksStep() {
  for (const auto& [key, disk] : m_current._pDiskManager.GetAllDisk()) {
    const std::string identifier = IdOf(disk->GetIdentifier());
    std::shared_ptr<DiskItem> fresh = m_copy._pDiskManager.GetDiskItemById(identifier);
    if (!fresh) {
      m_copy._pDiskManager.AddDiskItem(MarkedCopy(*disk), identifier);
      NoteGone(*disk);
      continue;
    }
    // A disk whose type, size or block size differs stays whole in the copy; its children are not
    // compared.
    if (!SrcCmpTgtDisk(*disk, *fresh)) continue;
    ContainerFiltration(disk->GetAllContainer());
    VolumeFiltration(disk->GetAllVolume());
    // Tested after both filters, which take unchanged children out and put vanished ones in; a
    // disk with a vanished volume therefore stays.
    if (fresh->IsEmpty()) m_copy._pDiskManager.DelDiskItemById(identifier);
  }
}

void DeviceFiltration::ContainerFiltration(const DiskItem::ContainerMap& containers) {
  for (const auto& [key, container] : containers) {
    const std::string identifier = IdOf(container->GetIdentifier());
    std::shared_ptr<ContainerItem> fresh = m_copy._pContainerManger.GetContainerItemById(identifier);
    if (!fresh) {
      std::shared_ptr<DiskItem> parent = container->GetParent();
      std::shared_ptr<DiskItem> copyDisk =
          parent ? m_copy._pDiskManager.GetDiskItemById(IdOf(parent->GetIdentifier())) : nullptr;
      // The marked copy can only be hung under a disk the copy holds; the container's volumes are
      // noted as gone either way.
      if (copyDisk) copyDisk->AddContainerItem(MarkedCopy(*container, copyDisk), identifier);
      NoteGone(*container);
      continue;
    }
    // Filtering the volumes may empty the fresh container, so the emptiness test has to follow.
    VolumeFiltration(container->GetAllVolume());
    if (!fresh->IsEmpty()) continue;
    if (std::shared_ptr<DiskItem> copyParent = fresh->GetParent()) copyParent->DelContainerItemById(identifier);
  }
}

void DeviceFiltration::VolumeFiltration(const DiskItem::VolumeMap& volumes) {
  for (const auto& [key, volume] : volumes) {
    const std::string identifier = IdOf(volume->GetIdentifier());
    std::shared_ptr<VolumeItem> fresh = m_copy._pVolumeManager.GetVolumeItemById(identifier);
    if (!fresh) {
      VolumeGone(*volume);
      continue;
    }
    if (SrcCmpTgtVolume(*volume, *fresh)) RemoveFromParent(*fresh, identifier);
  }
}

void DeviceFiltration::VolumeGone(const VolumeItem& volume) {
  const std::string identifier = IdOf(volume.GetIdentifier());
  // Recorded before the parent is looked up, so the volume counts as gone even when the copy has
  // no node to hang it under.
  m_gone.insert(identifier);
  // Parent type 0 means the volume lies directly on a disk; otherwise its parent is a container.
  if (volume.GetParentType() == 0) {
    std::shared_ptr<DiskItem> parent = volume.GetParentDisk();
    std::shared_ptr<DiskItem> copyDisk =
        parent ? m_copy._pDiskManager.GetDiskItemById(IdOf(parent->GetIdentifier())) : nullptr;
    if (copyDisk) copyDisk->AddVolumeItem(MarkedCopy(volume, copyDisk), identifier);
    return;
  }
  std::shared_ptr<ContainerItem> parent = volume.GetParentContainer();
  std::shared_ptr<ContainerItem> copyContainer =
      parent ? m_copy._pContainerManger.GetContainerItemById(IdOf(parent->GetIdentifier())) : nullptr;
  if (copyContainer) copyContainer->AddVolumeItem(MarkedCopy(volume, copyContainer), identifier);
}

void DeviceFiltration::NoteGone(const DiskItem& disk) {
  // The volumes of a vanished disk never reach VolumeFiltration(), so their identifiers are
  // collected here.
  for (const std::string& identifier : disk.GetAllVolumeId()) m_gone.insert(identifier);
}

void DeviceFiltration::NoteGone(const ContainerItem& container) {
  for (const auto& [key, volume] : container.GetAllVolume()) m_gone.insert(IdOf(volume->GetIdentifier()));
}

DeviceFiltration::Outcome DeviceFiltration::Result() const {
  Outcome outcome;
  // Disks without differences have been removed by now, so any disk left means a change.
  outcome.changed = m_copy.HasDisk();
  for (const auto& [key, volume] : m_current._pVolumeManager.GetAllVolumeItem()) {
    const std::string identifier = IdOf(volume->GetIdentifier());
    const auto& record = volume->GetBaseInfo();
    // The mount state comes from the current tree's record, as a vanished volume has no fresh one.
    if (m_gone.count(identifier) && record && record->iMountState == TwkVolumeEntry::kMountedByNfsService)
      outcome.servedVolumesGone.push_back(identifier);
  }
  return outcome;
}
