// HostAttachments: the host block devices an administrator let a machine use.
//
// `macsim attach DEVICE`, run as root, records each device in the machine
// folder's ".host-devices": a file owned by root, which the folder's user may
// remove (forgetting every device) but cannot change. Code running as root
// accepts a block device as a disk's backing only when that record, owned so,
// names the device's number for the machine folder's owner; what
// machine.json says is the user's and proves nothing.
#pragma once

#include <sys/types.h>

#include <string>

namespace vc::HostAttachments {

inline constexpr char kFile[] = ".host-devices";

// `rdev` (a block device's number) is recorded for `machineFolder`.
bool recorded(const std::string& machineFolder, dev_t rdev);

// Adds `rdev` (found at `path`) to the record, or takes it out; they need
// root's rights on files. False (with `why`) when the record cannot be written.
bool add(const std::string& machineFolder, dev_t rdev, const std::string& path, std::string* why);
bool remove(const std::string& machineFolder, dev_t rdev);

}  // namespace vc::HostAttachments
