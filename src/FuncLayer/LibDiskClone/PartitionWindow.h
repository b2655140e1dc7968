// PartitionWindow: one partition's bytes as one file ("<folder>/volume"),
// served through FUSE (VolumeWindow) from a private folder of the temporary
// folder, for the system's file-system tools, which take a file that is
// exactly the volume (ntfsresize, mtools). Every read and write through it
// stays inside the partition.
//
// The partition's backing (an image file or a block device) is opened with
// this process's own rights, as the clone engine opens it; a link or any
// other kind of file is refused.
//
// Threads: one thread at a time; open and close block while the window
// mounts or unmounts.
#pragma once

#include <memory>
#include <string>

#include "Platform/DeviceNodes.h"

class VolumeWindow;

class PartitionWindow {
 public:
  PartitionWindow();
  ~PartitionWindow();
  PartitionWindow(const PartitionWindow&) = delete;
  PartitionWindow& operator=(const PartitionWindow&) = delete;

  // True when a FUSE window can be mounted here at all (a trial one).
  static bool Mountable();
  // Mounts the window of `partition` ("/dev/diskNsM"); false, with `why`
  // saying what failed, when it is no partition of this machine or cannot
  // be opened or mounted. `writable`: the backing is opened for writing too.
  bool open(const std::string& partition, const vc::DeviceNodes* nodes, bool writable, std::string* why);
  // The file that is the partition, while open.
  std::string file() const;
  // Unmounts the window, hands every write on, flushes the partition and
  // tells the machine its bytes changed; false when the disk did not take a
  // write made through the window. Also done by the destructor.
  bool close();

 private:
  struct Folder;
  std::unique_ptr<Folder> folder_;
  std::unique_ptr<VolumeWindow> window_;
  std::string machineFolder_;
  bool writable_ = false;
};
