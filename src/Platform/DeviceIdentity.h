// DeviceIdentity: what makes a host block device the one an administrator
// attached, beside its number. A number is reused: a loop device detached
// and set up over another file, or a stick replaced by another, keeps it.
//
// Taken from a descriptor already open on the device, never from a path: the
// kernel's disk sequence number (a new one for every medium the node gets), a
// loop device's backing file (its device and inode) and window, and the
// disk's serial where the kernel tells one. Two identities match only when
// every part is the same, absent parts included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vc {

struct DeviceIdentity {
  uint64_t diskSequence = 0;  // 0: the kernel gives none
  bool loop = false;
  uint64_t backingDevice = 0;
  uint64_t backingInode = 0;
  uint64_t offset = 0;
  uint64_t sizeLimit = 0;
  std::string serial;  // empty: none known

  // The identity of the block device open as `fd`; nothing when it is not one.
  static std::optional<DeviceIdentity> of(int fd);

  // The block device node open as `fd` (an O_PATH descriptor will do: the
  // device itself is not opened) has this identity's disk sequence number
  // and serial, as sysfs tells them. The loop part needs the device open:
  // of() on the opened device checks it.
  bool agreesUnopened(int fd) const;

  // One word without spaces ("seq=N[,loop=DEV:INO:OFFSET:LIMIT][,serial=HEX]"),
  // and back; nothing for a word that is not exactly that.
  std::string text() const;
  static std::optional<DeviceIdentity> parse(const std::string& word);

  bool operator==(const DeviceIdentity&) const = default;
};

}  // namespace vc
