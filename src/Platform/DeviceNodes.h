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

// Opens the backing of `window` for a program that may be root, and checks
// what it opened (never the path beforehand): a plain file owned by the
// owner of the machine folder, lying in that folder's "images", or a host
// block device that root recorded as attached to it (HostAttachments). -1 for anything else
// (a record naming a file outside the machine, a link, another user's file).
// `why` (when given) says why it was refused.
int openBacking(const DeviceWindow& window, bool writable, std::string* why = nullptr);

class DeviceNodes {
 public:
  virtual ~DeviceNodes() = default;
  // Resolves against the machine as it is now (changes to the machine are seen).
  virtual std::optional<DeviceWindow> resolve(std::string_view devicePath) const;
  // Some disk of the machine is a host block device (attached on purpose).
  virtual bool hostDeviceAttached() const;
  // The machine folder's resolver ($MACSIM_ROOT); tests may pass their own.
  static DeviceNodes& shared();
};

}  // namespace vc
