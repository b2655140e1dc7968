// HostAttachments: the host block devices an administrator let a user's
// machines use.
//
// `macsim attach DEVICE`, run as root, records each device in root's own
// records for the machine folder's owner (RootState::records, "host-devices"),
// outside every folder of that user. Code running as root accepts a block
// device as a disk's backing only when that record names the device's
// number; what machine.json says, or any file in the machine folder, is the
// user's and proves nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vc::HostAttachments {

inline constexpr char kFile[] = "host-devices";

struct Device {
  dev_t rdev;
  std::string path;  // where it was when attached
};

// The devices recorded for `owner` (none unless this process is root).
std::vector<Device> recordedFor(uid_t owner);
// `rdev` (a block device's number) is recorded for `owner` (a machine
// folder's owner, learnt from the folder's descriptor).
bool recorded(uid_t owner, dev_t rdev);

// Adds `rdev` (found at `path`) to the record of `machineFolder`'s owner,
// or takes it out; root only. False (with `why`) when the record cannot be written.
bool add(const std::string& machineFolder, dev_t rdev, const std::string& path, std::string* why);
bool remove(uid_t owner, dev_t rdev);

}  // namespace vc::HostAttachments
