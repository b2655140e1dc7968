// DiskPerfCore: the volumes a speed test may run on, for callers without a
// device model.
#include <set>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"

// True means the volume is left out. Names must match exactly, case included, so "Recovery" is
// hidden but "recovery" is not; an unnamed volume passes the name test and is hidden only when
// mounted at "/".
bool DiskPerfCore::isFilterDisk(const TwkVolumeEntry* volume) {
  static const std::set<std::string> hidden = {"iSCPreboot", "xART", "Hardware", "Recovery",
                                               "Update",     "VM",   "EFI",      "Preboot"};
  if (!volume) return true;
  return hidden.count(volume->volumeName.value_or("")) > 0 || volume->mountPoint.value_or("") == "/";
}

namespace {

// Appends one entry per volume that passes the filter, joining the volume's own fields with those
// of the physical disk it lies on.
void addVolumes(std::vector<DiskPerfEntry>& out, const TwkDiskEntry& disk, const TwkDiskDevice::Volumes& volumes,
                bool external, bool apfs) {
  for (const auto& v : volumes) {
    if (!v || DiskPerfCore::isFilterDisk(v.get())) continue;
    DiskPerfEntry e;
    const std::string name = v->volumeName.value_or("");
    // An unnamed volume is "Unknown" only when both external and apfs hold; an unnamed internal
    // APFS volume is "Untitled".
    e.volumeName = !name.empty() ? name : external && apfs ? "Unknown" : "Untitled";
    e.moutPointPath = v->mountPoint;
    e.diskIdentifer = v->diskIdentifier;
    e.phydiskIdentifier = disk.diskIdentifier;
    e.phydiskName = disk.diskName;
    e.phydiskType = disk.diskType;
    e.phydiskSize = disk.diskSize;
    e.volumeSize = v->totalSize;
    e.isExternal = external;
    e.bEncrypted = v->bEncrypted;
    e.decrptPwd = std::string();
    out.push_back(std::move(e));
  }
}

}  // namespace

std::optional<std::vector<DiskPerfEntry>> DiskPerfCore::getDiskListForDiskPerfDetect(
    std::shared_ptr<TwkToolRunner> runner) {
  TwkDiskDevice device(runner);
  const TwkDiskDevice::Disks internal = device.getDiskList(0);
  const TwkDiskDevice::Disks external = device.getDiskList(1);
  // nullopt means that neither list had a disk; disks without a usable volume give an empty vector
  // instead.
  if (internal.empty() && external.empty()) return std::nullopt;
  std::vector<DiskPerfEntry> out;
  for (const auto* disks : {&internal, &external}) {
    // The loop runs over pointers to the two local lists, so the address tells which one this is.
    const bool isExternal = disks == &external;
    for (const auto& disk : *disks) {
      if (!disk) continue;
      const std::string id = disk->diskIdentifier.value_or("");
      for (const auto& container : device.getDiskContainerList(id).value_or(TwkDiskDevice::Containers{})) {
        if (!container) continue;
        auto volumes = device.getContainerVolumeList(container->diskIdentifier.value_or(""));
        if (volumes) addVolumes(out, *disk, *volumes, isExternal, true);
      }
      // Volumes directly on the disk follow those of its containers; with apfs false, an unnamed
      // one is "Untitled" even on an external disk.
      if (auto volumes = device.getDiskVolumeList(id)) addVolumes(out, *disk, *volumes, isExternal, false);
    }
  }
  return out;
}
