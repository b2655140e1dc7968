// HostAttachments: the host block devices an administrator let a user's
// machines use.
//
// `macsim attach DEVICE`, run as root, records each device in root's own
// records for the machine folder's owner (RootState::records, "host-devices"),
// outside every folder of that user: its number and its identity
// (DeviceIdentity), both taken from the device it opened, and its path. Code
// running as root opens a host device only as that record names it (open())
// and uses it only while it has the recorded number and identity; what
// machine.json says, or any file in the machine folder, is the user's and
// proves nothing. A record written before identities were kept names no
// identity and matches nothing: such a device is attached again.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/DeviceIdentity.h"
#include "Platform/RootRecord.h"

namespace vc::HostAttachments {

inline constexpr char kFile[] = "host-devices";

struct Device {
  dev_t rdev;
  DeviceIdentity identity;
  std::string path;  // where it was when attached
};

// The devices recorded for `owner` (none unless this process is root).
std::vector<Device> recordedFor(uid_t owner);
// The same, read from root's records for the owner, opened before.
std::vector<Device> recordedIn(const RootRecord::Folder& folder);
// `fd` is open on the very device `d` records: same number, same identity.
bool matches(const Device& d, int fd);
// The device recorded for `owner` (a machine folder's owner, learnt from the
// folder's descriptor) at `path`, the text `macsim attach` wrote into the
// machine. Compared as text: the user's string is never opened nor looked up.
std::optional<Device> recordedAt(uid_t owner, const std::string& path);
// `d` opened as root's record names it, with `flags` (O_RDWR or O_RDONLY):
// its recorded path is taken without following a link and without opening
// the device (O_PATH); only a block device of the recorded number whose
// disk sequence number and serial still agree is then opened, through that
// descriptor, and kept only when the opened device has the whole recorded
// identity. So nothing but the attached device is ever opened: not a FIFO,
// a terminal or a watchdog that happens to lie at that path now. -1 otherwise.
int open(const Device& d, int flags);

// Adds the block device open as `fd` (found at `path`) to the record of
// `machineFolder`'s owner, or takes a number out; root only. False (with
// `why`) when the record cannot be written.
bool add(const std::string& machineFolder, int fd, const std::string& path, std::string* why);
bool remove(uid_t owner, dev_t rdev);

}  // namespace vc::HostAttachments
