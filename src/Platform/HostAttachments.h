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
//
// Beside them ("attached-images") root keeps the image files an
// administrator's `macsim attach IMAGE` gave a machine, each by its inode
// and the machine folder: such an image keeps the name it had outside the
// machine's images folder, and a loop device over that name is the
// machine's disk all the same. Only this record tells root which machine
// to ask about the file; which disk it is stays the machine's word.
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
inline constexpr char kImagesFile[] = "attached-images";
// The most images the record keeps for a user: the oldest go first.
inline constexpr size_t kMaxImages = 1024;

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
// devices over one file, a loop over a partition of a recorded disk). A
// recorded device whose bytes cannot be told now may share them: it is
// named too, `told` false. Nothing when the bytes of `fd` itself cannot be
// told (addIfFree() refuses those first).
struct Sharing {
  uid_t owner;
  Device device;
  bool told = true;
};
std::optional<Sharing> sharing(int fd);
// "/dev/loop3, attached to the machine at M of user u (1000) as disk4".
std::string attachedText(const Sharing& s);
// Why `path`, whose bytes cannot be told, is not attached: one text for
// every reason found on a walk, so a refusal says nothing of what lies on
// its way; `hidden`, BackingBytes' word on a file whose real one is hidden
// (learnt from the file or the kernel, not from a walk), is said as it is.
std::string untoldText(const std::string& path, const std::string& hidden = {});

// Records the block device open as `fd` (found at `path`, attached to the
// machine folder `machine`) for `owner`, pending, when its bytes can be
// told, no user's record names it or another name of its bytes (sharing())
// and `busy` (asked under the record's lock) finds nothing; false with `why`
// otherwise. Root only.
bool addIfFree(uid_t owner, int fd, const std::string& path, const std::string& machine,
               const std::function<std::string()>& busy, std::string* why);
// The pending device `rdev` of `owner` became the disk `id` (a name no
// other device of the owner has); false otherwise, with `why`.
bool setId(uid_t owner, dev_t rdev, const std::string& id, std::string* why);
// Takes `rdev` out of `owner`'s record: true only when it stood there and
// is gone.
bool remove(uid_t owner, dev_t rdev);
// An image file attached to a machine of `owner`'s.
struct Image {
  uid_t owner;
  dev_t device;  // that holds the file
  ino_t inode;
  std::string machine;  // the machine folder
};
// Records that the file (device, inode) was attached to the machine folder
// `machine` of `owner`'s; false when root's record cannot be written.
bool addImage(uid_t owner, dev_t device, ino_t inode, const std::string& machine);
// Every user's record of the file (device, inode).
std::vector<Image> imagesOf(dev_t device, ino_t inode);

// Takes out every device of `owner`'s that the record names by no disk (a
// record from before disks were named, or an attach that never finished):
// the devices taken out.
std::vector<Device> removeNameless(uid_t owner);

}  // namespace vc::HostAttachments
