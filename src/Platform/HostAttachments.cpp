/*
 * Keeps records, one set per user, of the host devices and images that machines use, and refuses
 * to attach bytes another recorded disk may hold. Attaching takes two steps: addIfFree checks the
 * device and records it as pending, then setId gives it its name; remove and removeNameless take
 * entries out. Each change reads the list under RecordLock and writes it back whole, so concurrent
 * changes do not lose one another's entries. Lookups take no lock and read the record afresh. A
 * recorded path is not enough to reach a device: open also compares its number and identity.
 */
#include "Platform/HostAttachments.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "Platform/BackingBytes.h"
#include "Platform/HexText.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/UniqueFd.h"

namespace vc::HostAttachments {
namespace {

// Holds the place of the name, so the path after it is not read as one. validId refuses it as a
// real name.
constexpr char kPending[] = "-";

// "major:minor machine" (the machine folder, in hex) for each device whose
// machine the record knows: a file of its own, beside the devices' (whose
// lines keep the form every reader of them knows).
std::map<dev_t, std::string> machinesIn(const RootRecord::Folder& folder) {
  std::map<dev_t, std::string> machines;
  for (const std::string& line : RootRecord::lines(folder, kMachinesFile)) {
    std::istringstream words(line);
    unsigned int maj = 0, min = 0;
    char colon = 0;
    std::string text;
    if (!(words >> maj >> colon >> min >> text) || colon != ':') continue;
    // Text that is not strict hex, or stands for more than 4096 bytes, leaves the device without a
    // machine. Of two lines for one device the later wins.
    if (auto machine = hexBytes(text, 4096)) machines[::makedev(maj, min)] = *machine;
  }
  return machines;
}

// "major:minor identity id path" ("-" while pending); a record written
// before disks were named has the path right after the identity.
std::vector<Device> entries(const RootRecord::Folder& folder) {
  // Lines that do not parse are skipped, so a list written back after a change no longer has them.
  std::vector<Device> out;
  const std::map<dev_t, std::string> machines = machinesIn(folder);
  for (const std::string& line : RootRecord::lines(folder, kFile)) {
    std::istringstream words(line);
    unsigned int maj = 0, min = 0;
    char colon = 0;
    std::string identity, id;
    Device d{};
    if (!(words >> maj >> colon >> min >> identity >> id) || colon != ':') continue;
    auto parsed = DeviceIdentity::parse(identity);
    if (!parsed) continue;
    std::getline(words >> std::ws, d.path);
    // Names do not begin with a slash, so this is the older form. For "/dev/my disk" the word read
    // as id is "/dev/my" and the rest is "disk"; they are joined again with a blank.
    if (id.front() == '/') {
      d.path = d.path.empty() ? id : id + " " + d.path;
      id.clear();
      d.unnamed = true;
    }
    d.rdev = ::makedev(maj, min);
    if (const auto machine = machines.find(d.rdev); machine != machines.end()) d.machine = machine->second;
    d.identity = *parsed;
    d.id = id == kPending ? std::string() : id;
    out.push_back(std::move(d));
  }
  return out;
}

// Replaces both files with what `list` holds, so the caller must have read the list under the lock
// it still holds. Dropping a device from the list drops its machine line too. True only when both
// files were written.
bool write(const RootRecord::Folder& folder, const std::vector<Device>& list) {
  std::vector<std::string> lines, machines;
  for (const Device& d : list) {
    // A nameless record keeps its form: no attach is under way for it.
    const std::string id = d.unnamed ? std::string() : (d.id.empty() ? kPending : d.id) + std::string(" ");
    const std::string number = std::to_string(::major(d.rdev)) + ":" + std::to_string(::minor(d.rdev));
    lines.push_back(number + " " + d.identity.text() + " " + id + d.path);
    if (!d.machine.empty()) machines.push_back(number + " " + hexText(d.machine));
  }
  return RootRecord::write(folder, kFile, lines) && RootRecord::write(folder, kMachinesFile, machines);
}

// Root's lock over every user's record of host devices: each change, and an
// attach's look at all of them before it records, is made whole. Only root
// takes it, and never across anything a user can slow down.
class RecordLock {
 public:
  // Tries every 5 ms for up to ten seconds, and gives up at once on an error other than a busy
  // lock or a signal. The constructor does not report failure, so callers must ask held().
  // Destroying the object closes the descriptor, which releases the lock. It cannot be nested: a
  // second one opens the file anew and waits for the first, even in the same process.
  RecordLock() {
    const FolderFd folder = RootState::devices();
    fd_.reset(folder ? folder.openFile("records.lock", O_RDONLY | O_CREAT, 0600) : -1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fd_ && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= end) {
        fd_.reset();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

// "major:minor inode machine" (the machine folder, in hex).
std::vector<Image> imagesIn(const RootRecord::Folder& folder) {
  std::vector<Image> out;
  for (const std::string& line : RootRecord::lines(folder, kImagesFile)) {
    std::istringstream words(line);
    unsigned int maj = 0, min = 0;
    unsigned long long inode = 0;
    char colon = 0;
    std::string text;
    if (!(words >> maj >> colon >> min >> inode >> text) || colon != ':') continue;
    if (auto machine = hexBytes(text, 4096)) {
      out.push_back({folder.owner, ::makedev(maj, min), static_cast<ino_t>(inode), *machine});
    }
  }
  return out;
}

// One to eight digits after "disk": "disk4" passes, "disk" and "disk123456789" do not. With no
// blanks allowed, the name stays one word of its line.
bool validId(const std::string& id) {
  return id.size() > 4 && id.size() <= 12 && id.rfind("disk", 0) == 0 &&
         std::all_of(id.begin() + 4, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

// A record that cannot be opened gives the same empty list as one with no devices.
std::vector<Device> recordedFor(uid_t owner) {
  auto folder = RootRecord::forOwner(owner);
  return folder ? entries(*folder) : std::vector<Device>();
}

std::vector<Device> recordedIn(const RootRecord::Folder& folder) { return entries(folder); }

// The number alone is not enough, since another medium can come to stand behind it; the identity
// tells them apart.
bool matches(const Device& d, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != d.rdev) return false;
  const auto identity = DeviceIdentity::of(fd);
  return identity && *identity == d.identity;
}

std::optional<Device> recordedAt(uid_t owner, const std::string& path) {
  auto folder = RootRecord::forOwner(owner);
  return folder ? recordedAt(*folder, path) : std::nullopt;
}

std::optional<Device> recordedAt(const RootRecord::Folder& folder, const std::string& path) {
  for (Device& d : entries(folder)) {
    if (!path.empty() && d.path == path) return std::move(d);
  }
  return std::nullopt;
}

// Gives the first recorded device whose bytes overlap those of `fd`, or whose bytes cannot be
// told, which counts as a possible overlap and leaves `told` false. Nothing is returned both when
// no device shares the bytes and when those of `fd` itself cannot be told, so a caller must rule
// out the second case first, as addIfFree does.
std::optional<Sharing> sharing(int fd) {
  const auto bytes = BackingBytes::of(fd, 0, 0);
  if (!bytes) return std::nullopt;
  for (const uid_t owner : RootState::recordOwners()) {
    for (Device& d : recordedFor(owner)) {
      // Only the very device recorded: one set up again over other bytes is no longer it.
      const UniqueFd recorded(open(d, O_RDONLY));
      if (!recorded) continue;
      const auto theirs = BackingBytes::of(recorded.get(), 0, 0);
      if (!theirs || theirs->overlaps(*bytes)) return Sharing{owner, std::move(d), theirs.has_value()};
    }
  }
  return std::nullopt;
}

// For owner 1000 with no account and no known machine this reads "/dev/sdb, attached to a machine
// of user uid 1000 as disk4". A pending device has no "as" part.
std::string attachedText(const Sharing& s) {
  const passwd* account = ::getpwuid(s.owner);
  const std::string user = (account ? std::string(account->pw_name) + " (" : std::string("uid ")) +
                           std::to_string(s.owner) + (account ? ")" : "");
  const std::string machine = s.device.machine.empty() ? "a machine of user " + user
                                                       : "the machine at " + s.device.machine + " of user " + user;
  return s.device.path + ", attached to " + machine + (s.device.id.empty() ? std::string() : " as " + s.device.id);
}

std::string untoldText(const std::string& path, const std::string& hidden) {
  if (!hidden.empty()) return path + " is not attached, since a volume has one writer: " + hidden;
  return "the identity of " + path + "'s bytes cannot be told (loop devices and partitions deeper than root follows, " +
         "a device gone, or a file with names root cannot account for): a volume has one writer, so bytes that may be " +
         "another disk's are not attached";
}

std::optional<Device> byId(uid_t owner, const std::string& id) {
  for (Device& d : recordedFor(owner)) {
    // An empty id must match nothing, or it would find a device that is still pending.
    if (!id.empty() && d.id == id) return std::move(d);
  }
  return std::nullopt;
}

// Goes by the number alone, without opening the device: a recorded number counts as held until its
// entry is removed.
std::optional<uid_t> ownerOf(dev_t rdev) {
  for (const uid_t owner : RootState::recordOwners()) {
    for (const Device& d : recordedFor(owner)) {
      if (d.rdev == rdev) return owner;
    }
  }
  return std::nullopt;
}

int open(const Device& d, int flags) {
  // O_PATH gets hold of the node without opening the device behind it. With O_NOFOLLOW a link is
  // held as itself, and the block device test then turns it away.
  const UniqueFd node(::open(d.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!node || ::fstat(node.get(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != d.rdev ||
      !d.identity.agreesUnopened(node.get())) {
    return -1;
  }
  // The very node checked (its number cannot change), reopened through its
  // descriptor; the medium behind the number can, so the whole identity is
  // checked again on what was opened.
  const int fd = ::open(("/proc/self/fd/" + std::to_string(node.get())).c_str(), (flags & O_ACCMODE) | O_CLOEXEC);
  // Only the access mode of `flags` was passed on; the caller owns the descriptor returned.
  if (fd >= 0 && matches(d, fd)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The checks and the write happen under one lock, so two attaches of the same bytes cannot both
// find them free. `busy` runs with that lock held and must not call anything here that takes it
// again. It returns the reason to refuse, or an empty string to go on.
bool addIfFree(uid_t owner, int fd, const std::string& path, const std::string& machine,
               const std::function<std::string()>& busy, std::string* why) {
  struct stat st {};
  const auto identity = DeviceIdentity::of(fd);
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || !identity) return fail(why, path + " is not a block device");
  auto folder = RootRecord::forOwner(owner);
  const RecordLock lock;
  if (!folder || !lock.held()) {
    return fail(why, ::geteuid() != 0 ? "attaching a host device needs root" : "root's records cannot be opened");
  }
  if (std::string busyNow = busy ? busy() : std::string(); !busyNow.empty()) return fail(why, busyNow);
  if (const auto holder = ownerOf(st.st_rdev)) {
    return fail(why, path + " is attached to a machine of user " + std::to_string(*holder) + "; detach it first");
  }
  // A volume is its bytes: another name of them is the same disk, and bytes
  // that cannot be told may be.
  if (std::string hidden; !BackingBytes::of(fd, 0, 0, &hidden)) return fail(why, untoldText(path, hidden));
  if (const auto other = sharing(fd)) {
    return fail(why, path + (other->told ? " holds the bytes of " : " may hold the bytes of ") + attachedText(*other) +
                         (other->told ? "" : ", whose bytes cannot be told now") +
                         ": a volume has one writer, so detach that disk first");
  }
  std::vector<Device> list = entries(*folder);
  // The empty id marks the entry as pending until setId fills it in.
  list.push_back({st.st_rdev, *identity, path, {}, false, machine});
  // The record has one entry a line, so a line break in the path would split it in two.
  if (path.find('\n') != std::string::npos || machine.find('\n') != std::string::npos || !write(*folder, list)) {
    return fail(why, "cannot record the device in root's records");
  }
  return true;
}

// Second step of an attach. Names are unique within one user's record, not across users.
bool setId(uid_t owner, dev_t rdev, const std::string& id, std::string* why) {
  if (!validId(id)) return fail(why, "a disk's name is \"disk\" and a number");
  auto folder = RootRecord::forOwner(owner);
  const RecordLock lock;
  if (!folder || !lock.held()) return fail(why, "root's records cannot be opened");
  std::vector<Device> list = entries(*folder);
  if (std::any_of(list.begin(), list.end(), [&](const Device& d) { return d.id == id; })) {
    return fail(why, id + " already names another host device of this user's");
  }
  // Only a pending entry can be named. If removeNameless or remove took it out since addIfFree, or
  // it already has a name, the attach is refused here.
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const Device& d) { return d.rdev == rdev && d.id.empty() && !d.unnamed; });
  if (it == list.end()) return fail(why, "the device is no longer being attached");
  it->id = id;
  return write(*folder, list) || fail(why, "root's record cannot be written");
}

// False also when no entry has this number, in which case nothing is written.
bool remove(uid_t owner, dev_t rdev) {
  auto folder = RootRecord::forOwner(owner);
  const RecordLock lock;
  if (!folder || !lock.held()) return false;
  std::vector<Device> list = entries(*folder);
  const size_t before = list.size();
  std::erase_if(list, [&](const Device& d) { return d.rdev == rdev; });
  return list.size() != before && write(*folder, list);
}

bool addImage(uid_t owner, dev_t device, ino_t inode, const std::string& machine) {
  auto folder = RootRecord::forOwner(owner);
  const RecordLock lock;
  // imagesIn skips a longer machine path, so an entry with one could not be read back.
  if (!folder || !lock.held() || machine.size() > 4096) return false;
  std::vector<Image> list = imagesIn(*folder);
  // Adding a known image again moves it to the end as the newest, so the list has no duplicates
  // and the trim below drops those added longest ago.
  std::erase_if(list, [&](const Image& i) { return i.device == device && i.inode == inode && i.machine == machine; });
  list.push_back({owner, device, inode, machine});
  if (list.size() > kMaxImages) list.erase(list.begin(), list.end() - kMaxImages);
  std::vector<std::string> lines;
  for (const Image& i : list) {
    lines.push_back(std::to_string(::major(i.device)) + ":" + std::to_string(::minor(i.device)) + " " +
                    std::to_string(i.inode) + " " + hexText(i.machine));
  }
  return RootRecord::write(*folder, kImagesFile, lines);
}

// One image can be recorded for several machines and users; each match is returned, with the owner
// taken from the record it was found in.
std::vector<Image> imagesOf(dev_t device, ino_t inode) {
  std::vector<Image> found;
  for (const uid_t owner : RootState::recordOwners()) {
    auto folder = RootRecord::forOwner(owner);
    for (Image& i : folder ? imagesIn(*folder) : std::vector<Image>()) {
      if (i.device == device && i.inode == inode) found.push_back(std::move(i));
    }
  }
  return found;
}

// Takes out pending entries and those in the older form without a name, since both have an empty
// id. An attach still between its two steps loses its entry, and its setId then fails.
std::vector<Device> removeNameless(uid_t owner) {
  auto folder = RootRecord::forOwner(owner);
  const RecordLock lock;
  if (!folder || !lock.held()) return {};
  std::vector<Device> list = entries(*folder), gone;
  for (Device& d : list) {
    if (d.id.empty()) gone.push_back(d);
  }
  std::erase_if(list, [](const Device& d) { return d.id.empty(); });
  // If the record could not be written, nothing is reported as removed, so the caller does not act
  // on entries that may still be there.
  return gone.empty() || write(*folder, list) ? gone : std::vector<Device>();
}

}  // namespace vc::HostAttachments
