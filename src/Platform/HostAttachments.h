// HostAttachments: the host block devices an administrator let a user's
// machines use.
//
// `macsim attach DEVICE`, run as root, records each device in root's own
// records for the machine folder's owner (RootState::records, "host-devices"),
// outside every folder of that user: its number and its identity
// (DeviceIdentity), both taken from the device it opened. Code running as
// root accepts a block device as a disk's backing only when a descriptor it
// opened itself has a recorded number and that record's identity; what
// machine.json says, or any file in the machine folder, is the user's and
// proves nothing. A record written before identities were kept names no
// identity and matches nothing: such a device is attached again.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "Platform/DeviceIdentity.h"

namespace vc::HostAttachments {

inline constexpr char kFile[] = "host-devices";

struct Device {
  dev_t rdev;
  DeviceIdentity identity;
  std::string path;  // where it was when attached
};

// The devices recorded for `owner` (none unless this process is root).
std::vector<Device> recordedFor(uid_t owner);
// `fd` is open on the very device `d` records: same number, same identity.
bool matches(const Device& d, int fd);
// `fd` is open on a device recorded for `owner` (a machine folder's owner,
// learnt from the folder's descriptor): same number, same identity.
bool recorded(uid_t owner, int fd);

// Adds the block device open as `fd` (found at `path`) to the record of
// `machineFolder`'s owner, or takes a number out; root only. False (with
// `why`) when the record cannot be written.
bool add(const std::string& machineFolder, int fd, const std::string& path, std::string* why);
bool remove(uid_t owner, dev_t rdev);

}  // namespace vc::HostAttachments
