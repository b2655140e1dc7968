// HostAttachments: the host block devices an administrator let a user's
// machines use.
//
// `macsim attach DEVICE`, run as root, records each device in root's own
// records for the machine folder's owner (RootState::records, "host-devices"),
// outside every folder of that user: its number and its identity
// (DeviceIdentity), both taken from the device it opened, its path, and the
// disk it became ("disk3", once the machine took it; pending until then);
// and, beside it ("host-device-machines"), the machine folder it went to.
// Code running as root opens a host device only as that record names it
// (open()) and uses it only while it has the recorded number and identity;
// what machine.json says, or any file in the machine folder, is the user's
// and proves nothing. A record written before identities were kept names no
// identity and matches nothing: such a device is attached again.
//
// Root's record is the one authority on who holds a host device, and only
// root changes it: a device stands in one user's record at a time
// (addIfFree() looks at every user's), a disk's name is unique in its
// user's record, and `macsim detach diskN` finds the device by that name
// there (byId()), never by what the machine folder says. Every change is
// made under one lock of root's (RecordLock), in a folder no user reaches.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DeviceIdentity.h"
#include "Platform/RootRecord.h"

namespace vc::HostAttachments {

inline constexpr char kFile[] = "host-devices";
inline constexpr char kMachinesFile[] = "host-device-machines";

struct Device {
  dev_t rdev;
  DeviceIdentity identity;
  std::string path;  // where it was when attached
  std::string id;    // the disk it is in its owner's machine; "" while the attach goes on
  bool unnamed = false;  // recorded before disks were named in root's record
  std::string machine;   // the machine folder it was attached to; "" when the record does not say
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
// The same, in root's records for the owner, opened before.
std::optional<Device> recordedAt(const RootRecord::Folder& folder, const std::string& path);
// The device recorded for `owner` as the disk `id`.
std::optional<Device> byId(uid_t owner, const std::string& id);
// The user whose record names `rdev`, if any does.
std::optional<uid_t> ownerOf(dev_t rdev);
// `d` opened as root's record names it, with `flags` (O_RDWR or O_RDONLY):
// its recorded path is taken without following a link and without opening
// the device (O_PATH); only a block device of the recorded number whose
// disk sequence number and serial still agree is then opened, through that
// descriptor, and kept only when the opened device has the whole recorded
// identity. So nothing but the attached device is ever opened: not a FIFO,
// a terminal or a watchdog that happens to lie at that path now. -1 otherwise.
int open(const Device& d, int flags);

// A device some user's record names whose bytes (BackingBytes) overlap
// those of the block device open as `fd`: two names of one volume (two loop
// devices over one file, a loop over a partition of a recorded disk).
struct Sharing {
  uid_t owner;
  Device device;
};
std::optional<Sharing> sharing(int fd);
// "/dev/loop3, attached to the machine at M of user u (1000) as disk4".
std::string attachedText(const Sharing& s);

// Records the block device open as `fd` (found at `path`, attached to the
// machine folder `machine`) for `owner`, pending, when no user's record
// names it or another name of its bytes (sharing()) and `busy` (asked
// under the record's lock) finds nothing; false with `why` otherwise. Root only.
bool addIfFree(uid_t owner, int fd, const std::string& path, const std::string& machine,
               const std::function<std::string()>& busy, std::string* why);
// The pending device `rdev` of `owner` became the disk `id` (a name no
// other device of the owner has); false otherwise, with `why`.
bool setId(uid_t owner, dev_t rdev, const std::string& id, std::string* why);
// Takes `rdev` out of `owner`'s record: true only when it stood there and
// is gone.
bool remove(uid_t owner, dev_t rdev);
// Takes out every device of `owner`'s that the record names by no disk (a
// record from before disks were named, or an attach that never finished):
// the devices taken out.
std::vector<Device> removeNameless(uid_t owner);

}  // namespace vc::HostAttachments
