// DeviceNodes: maps the macOS device paths of the simulated machine to bytes.
//
// "/dev/diskN", "/dev/diskNsM", "/dev/rdiskN" and "/dev/rdiskNsM" (and the bare
// identifiers "diskN", "diskNsM") of the current macsim machine resolve to the
// file or block device that backs the disk plus the byte window of the disk
// or partition inside it (a partition's window ends at its disk's end, and
// one that starts past it resolves to nothing). Anything else resolves to
// nothing: a path outside the machine can never be reached through here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct DeviceWindow {
  std::string identifier;    // "disk4s2"
  std::string wholeDisk;     // "disk4"
  std::string backingPath;   // image file or host block device
  bool isBlockDevice = false;
  uint64_t offset = 0;       // first byte of the window inside backingPath
  uint64_t length = 0;       // bytes in the window
  uint32_t blockSize = 512;  // logical sector size of the disk
  bool writable = true;
  // The machine folder the window was found in; a writer announces its
  // changes there (DiskEvents). Empty: no machine to tell.
  std::string machineFolder;
};

// What resolving needs of a machine: its machine.json, the state of a disk's
// backing, and a new probe of its images (macsim refresh). DeviceNodes reads
// the machine folder $MACSIM_ROOT by path; a program running as root for a
// user reads the folder it holds by descriptor (MachineFolder).
class MachineSource {
 public:
  virtual ~MachineSource() = default;
  // The machine folder as named: stored image paths are relative to it.
  virtual std::string root() const = 0;
  virtual std::optional<std::string> machineText() const = 0;
  // The modification stamp of a disk's image ("" for a block device or a
  // missing image): {size, mtime ns, ctime ns}.
  struct Stamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
  };
  virtual std::optional<Stamp> imageStamp(const std::string& backingPath) const = 0;
  // False when the machine may not be read on (the probe did not answer).
  virtual bool refresh() const = 0;
};

class DeviceNodes {
 public:
  virtual ~DeviceNodes() = default;
  // Resolves against the machine as it is now (changes to the machine are seen).
  virtual std::optional<DeviceWindow> resolve(std::string_view devicePath) const;
  // Some disk of the machine is a host block device (attached on purpose).
  virtual bool hostDeviceAttached() const;
  // The machine folder's resolver ($MACSIM_ROOT); tests may pass their own.
  static DeviceNodes& shared();
  // `devicePath` in the machine `source` gives, its images probed again
  // first when one changed since the machine last looked.
  static std::optional<DeviceWindow> resolveIn(const MachineSource& source, std::string_view devicePath);
};

}  // namespace vc
