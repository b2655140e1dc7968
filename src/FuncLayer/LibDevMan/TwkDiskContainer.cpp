#include "FuncLayer/LibDevMan/TwkDiskContainer.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"

using F = TwkPlistField;

namespace {

std::shared_ptr<TwkContainerEntry> containerOf(const vc::PlistValue& entry, const std::string& parent,
                                               int32_t parentType) {
  auto container = std::make_shared<TwkContainerEntry>();
  container->diskIdentifier = F::Text(entry, "DeviceIdentifier");
  container->containerName = F::Text(entry, "VolumeName").value_or("AppleAPFSMedia");
  container->parentIdentifier = parent;
  container->parentType = parentType;
  container->partionOffset = F::Int64(entry, "PartitionMapPartitionOffset");
  container->totalSize = F::Int64(entry, "TotalSize");
  for (const vc::PlistValue& volume : F::List(entry, "APFSVolumes")) {
    if (auto id = F::Text(volume, "DeviceIdentifier")) container->volumeList.push_back(std::move(*id));
  }
  return container;
}

}  // namespace

TwkDiskContainer::TwkDiskContainer(std::shared_ptr<TwkToolSession> session)
    : session_(session ? std::move(session) : std::make_shared<TwkToolSession>()), _containerVolum(session_) {}

void TwkDiskContainer::setApfsRoleDict(std::shared_ptr<const TwkRoleTable> roles) {
  _allApfsDict = roles;
  _containerVolum.setApfsRoleDict(std::move(roles));
}

std::optional<TwkDiskContainer::Containers> TwkDiskContainer::getDiskContainerList(const std::string& wholeDisk) {
  TwkToolSession::Pass pass(*session_);
  if (!_allDiskDict) _allDiskDict = session_->listing();
  if (!_allDiskDict) return std::nullopt;
  const vc::PlistArray& entries = F::List(*_allDiskDict, "AllDisksAndPartitions");
  Containers containers;
  for (const std::string& partition : parseContainersList(wholeDisk, entries)) {
    Containers found = parseContainerInfo(partition, entries, wholeDisk, 0);
    containers.insert(containers.end(), found.begin(), found.end());
  }
  return containers;
}

std::vector<std::string> TwkDiskContainer::parseContainersList(const std::string& wholeDisk,
                                                               const vc::PlistArray& entries) {
  std::vector<std::string> partitions;
  for (const vc::PlistValue& entry : entries) {
    if (F::Text(entry, "Content") != "GUID_partition_scheme" || F::Text(entry, "DeviceIdentifier") != wholeDisk) {
      continue;
    }
    for (const vc::PlistValue& partition : F::List(entry, "Partitions")) {
      if (auto id = F::Text(partition, "DeviceIdentifier")) partitions.push_back(std::move(*id));
    }
  }
  return partitions;
}

TwkDiskContainer::Containers TwkDiskContainer::parseContainerInfo(const std::string& partition,
                                                                  const vc::PlistArray& entries,
                                                                  const std::string& parent, int32_t parentType) {
  Containers containers;
  for (const vc::PlistValue& entry : entries) {
    for (const vc::PlistValue& store : F::List(entry, "APFSPhysicalStores")) {
      if (F::Text(store, "DeviceIdentifier") != partition) continue;
      auto container = containerOf(entry, parent, parentType);
      if (container->diskIdentifier) containers.push_back(std::move(container));
    }
  }
  return containers;
}

std::optional<TwkDiskContainer::Volumes> TwkDiskContainer::getVolumsInContainer(const std::string& container) {
  if (!_allDiskDict) return std::nullopt;
  const vc::PlistArray& entries = F::List(*_allDiskDict, "AllDisksAndPartitions");
  if (entries.empty()) return std::nullopt;
  TwkToolSession::Pass pass(*session_);
  Volumes volumes;
  for (const vc::PlistValue& entry : entries) {
    if (F::Text(entry, "DeviceIdentifier") != container) continue;
    for (const vc::PlistValue& volume : F::List(entry, "APFSVolumes")) {
      const auto id = F::Text(volume, "DeviceIdentifier");
      if (!id) continue;
      if (auto record = _containerVolum.getVolumeInfo(*id, container, TwkDiskVolume::kParentContainer)) {
        volumes.push_back(std::move(record));
      }
    }
  }
  return volumes;
}
