// DeviceFiltration: the change detection between the installed tree and a
// fresh scan.
//
// Works on a private deep copy of the fresh tree: deletes from it every disk,
// container and volume that did not change, and adds to it a stand-in of
// every node of the installed tree that vanished, marked with change type 1
// and placed where the node was. The copy keeps at least one disk exactly
// when something changed. Disks are compared by medium type, size and block
// size, volumes by mount point, total size and block size; containers only
// through their volumes.
//
// The installed tree is only read: it may be shared with readers that hold
// no lock, so the marks go on the stand-ins, never on its nodes. The outcome
// also names the vanished volumes that the NTFS write service had mounted:
// those under a disk or container still present, and also every such volume
// of a vanished disk or container.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DeviceTree.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

class DeviceFiltration {
 public:
  struct Outcome {
    bool changed = false;
    // Identifiers in the installed volume manager's order, each once.
    std::vector<std::string> servedVolumesGone;
  };

  // `copy`: a deep copy of the fresh tree; changed as described above.
  static Outcome DiskFiltration(const DeviceTree& current, DeviceTree& copy);

  static bool SrcCmpTgtDisk(const DiskItem& current, const DiskItem& fresh);
  static bool SrcCmpTgtContainer(const ContainerItem&, const ContainerItem&) { return true; }
  static bool SrcCmpTgtVolume(const VolumeItem& current, const VolumeItem& fresh);

 private:
  DeviceFiltration(const DeviceTree& current, DeviceTree& copy) : m_current(current), m_copy(copy) {}

  void DisksStep();
  void ContainerFiltration(const DiskItem::ContainerMap& containers);
  void VolumeFiltration(const DiskItem::VolumeMap& volumes);
  void VolumeGone(const VolumeItem& volume);
  void NoteGone(const DiskItem& disk);
  void NoteGone(const ContainerItem& container);
  Outcome Result() const;

  const DeviceTree& m_current;
  DeviceTree& m_copy;
  std::set<std::string> m_gone;  // identifiers of vanished volumes
};
