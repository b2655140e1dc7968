#include "machine/Commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "Platform/BackingBytes.h"
#include "Platform/DiskArbitration.h"
#include "Platform/FolderFd.h"
#include "Platform/HostAttachments.h"
#include "Platform/MachineFolder.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/UniqueFd.h"
#include "Platform/DeviceHolds.h"
#include "core/RootSide.h"
#include "diskutil/ListText.h"
#include "image/DiskProber.h"
#include "image/ImageFile.h"
#include "image/ScratchFile.h"
#include "machine/HostDevices.h"
#include "machine/MachineFactory.h"
#include "model/ApfsRecords.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/SmartRecord.h"
#include "model/Text.h"
#include "model/VolumeRefs.h"
#include "Platform/Plist.h"

namespace macsim::Commands {
namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "macsim: %s\n", why.c_str());
  return 1;
}

const char* kUsage =
    "usage: macsim init [--demo] [--root DIR]\n"
    "       macsim attach IMAGE|DEVICE [--external] [--name NAME] [--root DIR]\n"
    "       macsim detach diskN [--root DIR]\n"
    "       macsim show [--root DIR]\n"
    "       macsim refresh [--root DIR]\n"
    "       macsim smart diskN healthy|failing|hot|none [--root DIR]\n";

struct Parsed {
  std::string command, root, name, operand, value;
  bool demo = false, external = false;
};

std::optional<Parsed> parse(const std::vector<std::string>& args) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--demo") p.demo = true;
    else if (a == "--external") p.external = true;
    else if (a == "--root" && i + 1 < args.size()) p.root = args[++i];
    else if (a == "--name" && i + 1 < args.size()) p.name = args[++i];
    else if (!a.empty() && a[0] == '-') return std::nullopt;
    else if (p.command.empty()) p.command = a;
    else if (p.operand.empty()) p.operand = a;
    else if (p.value.empty()) p.value = a;
    else return std::nullopt;
  }
  if (p.command.empty()) return std::nullopt;
  if (p.root.empty()) p.root = MachineStore::defaultRoot();
  return p;
}

// The system's version list, which the application reads as a file of the
// running system rather than through sw_vers.
bool writeSystemVersion(const MachineStore& store, const SystemInfo& s) {
  std::string folder = store.root() + "/System/Library/CoreServices";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  vc::PlistDict d{{"ProductName", s.productName},
                  {"ProductVersion", s.productVersion},
                  {"ProductBuildVersion", s.buildVersion}};
  return !ec && vc::Plist::writeXmlFile(folder + "/SystemVersion.plist", vc::PlistValue(d));
}

// What an administrator's command waits for the machine's lock, held by its user.
constexpr auto kLockTime = std::chrono::seconds(5);

// The machine's lock, or nullopt after saying why it cannot be taken.
// `bounded`: root, or its worker, waits for it only kLockTime (an
// administrator's attach, detach, refresh and smart).
std::optional<FileLock> lockOf(const MachineStore& store, bool bounded = false) {
  const bool administrators = bounded && (::geteuid() == 0 || RootSide::actingFor());
  FileLock lock = administrators ? store.lockWithin(kLockTime) : store.lock();
  if (lock.held()) return lock;
  fail("cannot lock the machine at " + store.root() + " (" + store.root() + "/.machine.lock)" +
       (administrators ? ": a process of its owner's held the lock for " + std::to_string(kLockTime.count()) + " seconds"
                       : std::string()));
  return std::nullopt;
}

int init(const Parsed& p) {
  MachineStore store(p.root);
  std::error_code ec;
  std::filesystem::create_directories(p.root, ec);
  if (ec) return fail("cannot create " + p.root + ": " + ec.message());
  auto lock = lockOf(store, true);
  if (!lock) return 1;
  if (store.exists()) return fail("a machine already exists at " + p.root);
  ::mkdir(store.volumesFolder().c_str(), 0755);
  Machine m = MachineFactory::emptyMachine();
  std::string why;
  if (p.demo && !MachineFactory::buildDemo(m, store, &why)) return fail("the demo machine could not be made: " + why);
  if (!store.save(m, &why)) return fail(why);
  if (!writeSystemVersion(store, m.system)) return fail("cannot write System/Library/CoreServices/SystemVersion.plist");
  return 0;
}

// Disks read only images in the machine's own images folder (openBacking):
// an image from elsewhere is attached through a hard link there, the same
// file under a name in that folder.
std::optional<std::string> intoImages(const std::string& root, const std::string& image, std::string* why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(root) / "images", ec);
  const fs::path images = fs::canonical(fs::path(root) / "images", ec);
  if (ec) {
    *why = "cannot make " + root + "/images";
    return std::nullopt;
  }
  if (image.rfind(images.string() + "/", 0) == 0) return image;
  const fs::path from(image);
  struct stat source {};
  if (::stat(image.c_str(), &source) != 0) {
    *why = "cannot find " + image;
    return std::nullopt;
  }
  for (int i = 0; i < 100; ++i) {
    const fs::path name = i == 0 ? from.filename() : fs::path(from.stem().string() + "-" + std::to_string(i) + from.extension().string());
    const std::string candidate = (images / name).string();
    if (::link(image.c_str(), candidate.c_str()) == 0) return candidate;
    struct stat there {};
    if (errno == EEXIST && ::stat(candidate.c_str(), &there) == 0 && there.st_ino == source.st_ino && there.st_dev == source.st_dev) {
      return candidate;
    }
    if (errno != EEXIST) {
      *why = image + " lies outside " + images.string() + " and cannot be linked there (" + std::strerror(errno) +
             "): put the image in that folder and attach it from there";
      return std::nullopt;
    }
  }
  *why = "no free name for " + image + " in " + images.string();
  return std::nullopt;
}

// `body` in a child of root's for at most `limit`: its exit status, or
// nothing when it did not end in time or was killed. A child that runs
// over is killed, and with it what it started (their parent-death signal).
std::optional<int> bounded(const std::function<int()>& body, std::chrono::seconds limit) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const int status = body();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) ::usleep(5000);
  if (r == 0) {
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
  }
  return r == child && WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

// The owner's uid with the folder's descriptor, from one process of root's to another.
struct OwnerMessage {
  uint64_t uid = 0;
  iovec io{&uid, sizeof uid};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  OwnerMessage() {
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
  }
  OwnerMessage(const OwnerMessage&) = delete;
  OwnerMessage& operator=(const OwnerMessage&) = delete;
};
bool sendOwner(int socket, uint64_t uid, int folder) {
  OwnerMessage m;
  m.uid = uid;
  cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &folder, sizeof folder);
  return ::sendmsg(socket, &m.msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof m.uid);
}
bool receiveOwner(int socket, uint64_t& uid, vc::UniqueFd& folder) {
  OwnerMessage m;
  const ssize_t n = ::recvmsg(socket, &m.msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  const cmsghdr* c = n == static_cast<ssize_t>(sizeof m.uid) ? CMSG_FIRSTHDR(&m.msg) : nullptr;
  if (!c || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int))) return false;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  folder.reset(fd);
  uid = m.uid;
  return true;
}

// The machine folder an administrator's command names, as root opened it,
// and its owner, taken from that descriptor.
struct OpenedMachine {
  vc::FolderFd folder;
  uid_t owner = 0;
};

// `root` (an absolute path) opened one name at a time from "/" without
// following a link anywhere on it, when nobody but its owner may write it:
// a path that holds a link is refused before root forgets or ends
// anything. Opened in a child, so a folder that answers slowly keeps the
// administrator waiting a few seconds at most; the child hands root the
// descriptor it opened, and every later step uses that very folder.
std::optional<OpenedMachine> openMachine(const std::string& root) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  const vc::UniqueFd in(ends[0]), out(ends[1]);
  const auto status = bounded(
      [&] {
        struct stat st {};
        const vc::FolderFd folder = vc::FolderFd::openWithParents(root);
        if (!folder || ::fstat(folder.get(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) return 1;
        const uint64_t uid = st.st_uid;
        return sendOwner(out.get(), uid, folder.get()) ? 0 : 1;
      },
      std::chrono::seconds(5));
  uint64_t uid = 0;
  vc::UniqueFd folder;
  if (status != 0 || !receiveOwner(in.get(), uid, folder)) return std::nullopt;
  return OpenedMachine{vc::FolderFd(folder.release()), static_cast<uid_t>(uid)};
}

// The disk the machine at `root` makes of the image file that holds
// `bytes`: the machine's file names it as a disk. Asked of a child dropped
// to the machine's owner (it is the owner's word), within a few seconds;
// "" when there is none, or when the folder is not `owner`'s (when given).
std::string imageDiskIn(const std::string& root, std::optional<uid_t> owner, const vc::BackingBytes& bytes) {
  const auto opened = openMachine(root);
  const auto account = opened && (!owner || *owner == opened->owner) ? vc::UserRights::User::account(opened->owner)
                                                                      : std::nullopt;
  if (!account) return {};
  const auto found = vc::UserRights::runDropped(
      *account,
      [&](int out) {
        const MachineStore store(root);
        const auto m = store.load();
        for (const Disk& d : m ? m->disks : std::vector<Disk>()) {
          struct stat st {};
          if (!d.image.empty() && ::stat(DiskProber::backingPath(d, store).c_str(), &st) == 0 && st.st_dev == bytes.device &&
              st.st_ino == bytes.inode) {
            return ::write(out, d.id.data(), d.id.size()) == static_cast<ssize_t>(d.id.size()) ? 0 : 1;
          }
        }
        return 1;
      },
      32, nullptr, {}, std::chrono::seconds(5));
  const auto number = parseIdentifier(found.output);
  if (found.status != 0 || !number || number->slice >= 0 || identifierText(*number) != found.output) return {};
  return found.output;
}

// The disk a machine makes of the image file that holds `bytes` (a loop
// device's): the machines root's record names for that file (an
// administrator attached it there, whatever folder the name the loop was
// bound through lies in), then the machine whose "images" folder holds the
// name the kernel gives the file. "" when there is none; `machine`: where
// that machine is.
std::string imageDiskOf(const vc::BackingBytes& bytes, std::string* machine) {
  if (bytes.kind != vc::BackingBytes::Kind::file) return {};
  std::vector<std::pair<std::string, std::optional<uid_t>>> machines;
  for (const vc::HostAttachments::Image& image : vc::HostAttachments::imagesOf(bytes.device, bytes.inode)) {
    machines.emplace_back(image.machine, image.owner);
  }
  const std::filesystem::path file(bytes.backingFile);
  const std::string holding = file.parent_path().parent_path().string();
  if (file.is_absolute() && file.parent_path().filename() == "images" &&
      std::none_of(machines.begin(), machines.end(), [&](const auto& m) { return m.first == holding; })) {
    machines.emplace_back(holding, std::nullopt);
  }
  for (const auto& [root, owner] : machines) {
    if (std::string disk = imageDiskIn(root, owner, bytes); !disk.empty()) {
      *machine = root;
      return disk;
    }
  }
  return {};
}

// The image file that holds `bytes` has no name but the one the kernel
// gives it: another name may lie in a machine's images folder, and no
// folder is searched for it. The name is walked as root one folder at a
// time without following a link, in a child within a few seconds (a folder
// on the way may answer slowly), and only its inode is looked at.
bool soleName(const vc::BackingBytes& bytes) {
  const std::filesystem::path file(bytes.backingFile);
  if (!file.is_absolute() || !vc::FolderFd::singleName(file.filename().string())) return false;
  const auto status = bounded(
      [&] {
        const vc::FolderFd folder = vc::FolderFd::open(file.parent_path().string());
        struct stat st {};
        const bool sole = folder && ::fstatat(folder.get(), file.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(st.st_mode) && st.st_dev == bytes.device && st.st_ino == bytes.inode && st.st_nlink == 1;
        return sole ? 0 : 1;
      },
      std::chrono::seconds(5));
  return status == 0;
}

// A copy of `folder` for a child that enters the machine with it.
vc::FolderFd copyOf(const vc::FolderFd& folder) { return vc::FolderFd(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0)); }

// A detach waits this long for the sessions holding the device to end:
// each ends as soon as it is told, its running tool within its grace.
constexpr auto kLetGoTime = std::chrono::seconds(30);
// What an administrator's command waits for the work on the machine's file.
constexpr auto kMachineTime = std::chrono::seconds(15);

// An administrator's command whose work in the machine ran out of time.
int ownerKeptWaiting(const std::string& root) {
  return fail("the machine at " + root + " did not answer within " + std::to_string(kMachineTime.count()) +
              " seconds: a process of its owner's kept it waiting (its machine.json or its lock)");
}

// The disk backed by `path` added to the machine (as its owner, or root for
// root's own); a host device's disk name goes to root's record first.
int attachToMachine(const Parsed& p, std::string path, bool device, const struct stat& st) {
  std::string why;
  if (!device) {
    auto linked = intoImages(p.root, path, &why);
    if (!linked) return fail(why);
    path = *linked;
  }
  MachineStore store(p.root);
  auto lock = lockOf(store, true);
  if (!lock) return 1;
  auto m = store.load(&why);
  if (!m) return fail(why);
  for (const Disk& d : m->disks) {
    struct stat other {};
    if (::stat(DiskProber::backingPath(d, store).c_str(), &other) == 0 && other.st_ino == st.st_ino &&
        other.st_dev == st.st_dev && other.st_rdev == st.st_rdev) {
      return fail(path + " is already attached as " + d.id);
    }
  }
  Disk* disk = MachineFactory::attach(*m, store, path, device, p.external, p.name, &why, RootSide::reservedDiskIds());
  if (!disk) return fail(why);
  const std::string id = disk->id;
  if (device && !RootSide::reportAttached(id, &why)) return fail(why);
  if (!store.save(*m, &why)) return fail(why);
  if (!device) std::printf("/dev/%s\n", id.c_str());
  return 0;
}

// An administrator attaches a host device: root records it for the
// machine's owner first (no user's record may name it, no call of root's
// hold it), then the machine takes the disk; the disk's name is root's to
// print. A machine that does not take it in time leaves the device
// forgotten.
int attachDevice(const Parsed& p, const std::string& path, const struct stat& st) {
  std::string why;
  if (!HostDevices::unused(path, &why)) return fail(why);
  if (::geteuid() != 0) return fail("attaching a host block device needs root: run macsim attach as root");
  const std::string root = std::filesystem::absolute(p.root).string();
  const auto machine = openMachine(root);
  if (!machine) return fail(vc::MachineFolder::refusal(root));
  const uid_t owner = machine->owner;
  const vc::UniqueFd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat now {};
  if (!opened || ::fstat(opened.get(), &now) != 0 || now.st_rdev != st.st_rdev) return fail("cannot open " + path);
  // A volume is its bytes: a loop device over a machine's image, by any of
  // its names, is that disk again; bytes that cannot be told may be one.
  std::string hidden;
  const auto bytes = vc::BackingBytes::of(opened.get(), 0, 0, &hidden);
  if (!bytes) return fail(vc::HostAttachments::untoldText(path, hidden));
  std::string imageMachine;
  if (const std::string disk = imageDiskOf(*bytes, &imageMachine); !disk.empty()) {
    return fail(path + " holds the bytes of " + bytes->backingFile + ", the image of " + disk + " of the machine at " +
                imageMachine + ": a volume has one writer, so detach that disk first");
  }
  if (bytes->kind == vc::BackingBytes::Kind::file && !soleName(*bytes)) return fail(vc::HostAttachments::untoldText(path));
  const auto busy = [&] {
    return vc::DeviceHolds::held(st.st_rdev) ? path + " is still in use by a call root serves; detach it first" : std::string();
  };
  if (!vc::HostAttachments::addIfFree(owner, opened.get(), path, root, busy, &why)) return fail(why);
  const auto status = bounded(
      [&] {
        RootSide::setAttaching(st.st_rdev);
        RootSide::useFolder(copyOf(machine->folder));
        if (!RootSide::enter(root, false, &why)) return fail(why);
        return attachToMachine(p, path, true, st);
      },
      kMachineTime);
  for (const vc::HostAttachments::Device& d : vc::HostAttachments::recordedFor(owner)) {
    if (status == 0 && d.rdev == st.st_rdev && !d.id.empty()) {
      std::printf("/dev/%s\n", d.id.c_str());
      return 0;
    }
  }
  vc::HostAttachments::remove(owner, st.st_rdev);
  vc::DeviceHolds::release(st.st_rdev, kLetGoTime);
  return fail(status ? path + " was not attached: the machine did not take it"
                     : path + " was not attached: the machine did not take it within " +
                           std::to_string(kMachineTime.count()) + " seconds");
}

int attach(const Parsed& p) {
  if (p.operand.empty()) return fail("attach needs an image or a device");
  // The name is shown by every listing: text only, no terminal escapes.
  if (Text::hasControl(p.name) || !Text::validUtf8(p.name)) {
    return fail("a disk name must be UTF-8 text without control characters");
  }
  std::error_code ec;
  std::string path = std::filesystem::canonical(p.operand, ec).string();
  if (ec) return fail("cannot find " + p.operand);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))) {
    return fail(path + " is neither an image file nor a block device");
  }
  uint64_t size = ImageFile::sizeOf(path);
  if (size == 0 || size % 512 != 0) return fail(path + " is no disk image (its size is not a whole number of sectors)");
  if (S_ISBLK(st.st_mode)) return attachDevice(p, path, st);
  if (::geteuid() != 0) return attachToMachine(p, path, false, st);
  // Root's image for a user's machine: written by a worker with the owner's
  // rights. Root records the file first: its name outside the machine's
  // images folder stays, and a loop over it is this machine's disk.
  const std::string root = std::filesystem::absolute(p.root).string();
  const auto machine = openMachine(root);
  if (!machine) return fail(vc::MachineFolder::refusal(root));
  // Root keeps the file by its inode: a file whose real one is hidden has none to keep.
  const vc::UniqueFd image(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  std::string hidden;
  if (!image || ::fstat(image.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    return fail("cannot open " + path);
  }
  if (!vc::BackingBytes::of(image.get(), 0, 0, &hidden)) return fail(vc::HostAttachments::untoldText(path, hidden));
  if (!vc::HostAttachments::addImage(machine->owner, st.st_dev, st.st_ino, root)) {
    return fail("cannot record " + path + " in root's records");
  }
  std::string why;
  const auto status = bounded(
      [&] {
        if (!RootSide::enter(p.root, false, &why)) return fail(why);
        return attachToMachine(p, path, false, st);
      },
      kMachineTime);
  return status ? *status : ownerKeptWaiting(root);
}

// What the tidy of an administrator's detach says of a disk on a host
// device that root's record names by another name.
constexpr int kNotRootsName = 3;

// The disk taken out of the machine's file (`forgot`: root already took
// its device back, so a file that no longer names it is tidy). In a worker
// for an administrator, a disk on a host device stays when root's record
// names the user's devices but not by this disk's name (kNotRootsName).
int tidy(const Parsed& p, bool forgot) {
  MachineStore store(p.root);
  auto lock = lockOf(store, true);
  if (!lock) return 1;
  std::string why;
  auto m = store.load(&why);
  if (!m) return fail(why);
  Target t = lookup(*m, store, p.operand);
  if (t.kind != Target::Kind::Disk) return forgot ? 0 : fail(p.operand + " is not a disk of this machine");
  if (!forgot && !t.disk->device.empty() && RootSide::actingFor() && !RootSide::reservedDiskIds().empty()) {
    return kNotRootsName;
  }
  for (VolumeRef& v : volumesOnDisk(*m, t.disk->id)) {
    if (v.mounted() && v.system()) return fail(t.id + " holds the running system");
    if (v.mounted()) Mounter::unmount(store, v.mountPoint());
  }
  for (const Partition& part : t.disk->partitions) {
    if (Container* c = m->containerOnStore(t.disk->partitionId(part.index))) ApfsRecords::dropContainer(*m, store, c->id);
  }
  const std::string id = t.id;
  std::vector<std::string> gone;
  for (const Partition& part : t.disk->partitions) gone.push_back(t.disk->partitionId(part.index));
  gone.push_back(id);
  std::erase_if(m->disks, [&](const Disk& d) { return d.id == id; });
  if (!store.save(*m, &why)) return fail(why);
  lock.reset();
  // Taking a disk away is not asked about; the registered programs hear of it.
  for (const auto& name : gone) vc::DiskArbitration::disappeared(name, vc::DiskArbitration::folder(store.root()));
  return 0;
}

// The disk a detach names, as attach prints it ("/dev/disk4", "/dev/rdisk4")
// or as the disk tool takes it ("disk4"): "disk4"; any other text as it is.
std::string diskNamed(const std::string& operand) {
  const auto number = parseIdentifier(operand);
  return number && number->slice < 0 ? identifierText(*number) : operand;
}

// What root's record names for `owner`: "/dev/sdb as disk7, …".
std::string recordedNames(uid_t owner) {
  std::string names;
  for (const vc::HostAttachments::Device& d : vc::HostAttachments::recordedFor(owner)) {
    if (!d.id.empty()) names += (names.empty() ? "" : ", ") + d.path + " as " + d.id;
  }
  return names;
}

// An administrator's detach: root finds the disk's device in its own record
// for the machine's owner and forgets exactly that, and every call of
// root's that holds it ends, before anything else; nothing in the machine
// folder decides what, whether or when. The machine's file is tidied
// afterwards, with the owner's rights and within a bound, in the very
// folder root opened. A disk the file shows on a host device under a name
// root's record does not give stays, and the detach says which names the
// record gives.
int detachAsRoot(const Parsed& p) {
  const std::string root = std::filesystem::absolute(p.root).string();
  const auto machine = openMachine(root);
  if (!machine) return fail(vc::MachineFolder::refusal(root));
  const uid_t owner = machine->owner;
  vc::RootState::pause("administrator-opened");
  Parsed named = p;
  named.operand = diskNamed(p.operand);
  const auto device = vc::HostAttachments::byId(owner, named.operand);
  const auto letGoTime = vc::RootState::testLimit("let-go").value_or(kLetGoTime);
  // The devices forgotten whose holders did not all let go in time.
  std::string stillHeld;
  if (device) {
    if (!vc::HostAttachments::remove(owner, device->rdev)) return fail("root's record cannot be written");
    if (!vc::DeviceHolds::release(device->rdev, letGoTime)) stillHeld = device->path;
  } else {
    // A device root's record names by no disk may be the one meant: rather
    // than leave it with the user, root forgets each such (attach again those to keep).
    for (const vc::HostAttachments::Device& d : vc::HostAttachments::removeNameless(owner)) {
      std::fprintf(stderr, "macsim: root's record named %s for this user by no disk: forgotten\n", d.path.c_str());
      if (!vc::DeviceHolds::release(d.rdev, letGoTime)) stillHeld += (stillHeld.empty() ? "" : ", ") + d.path;
    }
  }
  std::string why;
  const auto status = bounded(
      [&] {
        RootSide::useFolder(copyOf(machine->folder));
        if (!RootSide::enter(root, false, &why)) return fail(why);
        return tidy(named, device.has_value());
      },
      kMachineTime);
  // What was done stays done: the device is no longer the user's, and says so.
  if (!stillHeld.empty()) {
    return fail("root took " + stillHeld + " out of this user's record" +
                (status == 0 ? std::string(" and ") + p.operand + " out of the machine's file" : std::string()) +
                ", but a call root serves still holds it after " + std::to_string(letGoTime.count()) +
                " seconds: it is no longer this user's, and can be attached again once nothing holds it");
  }
  if (status != 0 && device) {
    return fail("root took back " + p.operand + "'s device, but the machine's file was not tidied" +
                (status ? std::string() : " within " + std::to_string(kMachineTime.count()) + " seconds"));
  }
  if (status == kNotRootsName) {
    return fail("root's record names no host device of this machine's as " + named.operand + ": it names " +
                recordedNames(owner) + " (detach it by that name)");
  }
  if (!status) return ownerKeptWaiting(root);
  if (status != 0) return 1;
  std::printf("\"%s\" ejected.\n", p.operand.c_str());
  return 0;
}

int detach(const Parsed& p) {
  if (::geteuid() == 0) return detachAsRoot(p);
  if (const int status = tidy(p, false); status != 0) return status;
  std::printf("\"%s\" ejected.\n", p.operand.c_str());
  return 0;
}

int show(const Parsed& p) {
  MachineStore store(p.root);
  std::string why;
  auto m = store.load(&why);
  if (!m) return fail(why);
  const SystemInfo& s = m->system;
  std::printf("Machine at %s\n%s %s (%s), %s (%s), boot volume %s\n\n%s", store.root().c_str(),
              s.productName.c_str(), s.productVersion.c_str(), s.buildVersion.c_str(), s.modelName.c_str(),
              s.modelIdentifier.c_str(), s.bootVolume.empty() ? "none" : s.bootVolume.c_str(),
              ListText::build(*m, "").c_str());
  return 0;
}

int refresh(const Parsed& p) {
  MachineStore store(p.root);
  auto lock = lockOf(store, RootSide::actingFor().has_value());
  if (!lock) return 1;
  ScratchFile::removeAbandoned(store.scratchFolder());
  std::string why;
  auto m = store.load(&why);
  if (!m) return fail(why);
  for (Disk& d : m->disks) {
    if (!DiskProber::refresh(*m, d, store, &why)) return fail(d.id + ": " + why);
  }
  return store.save(*m, &why) ? 0 : fail(why);
}

// Gives a disk the SMART record of a preset (of its kind: NVMe on PCI-Express,
// else ATA), or takes its record away. The disk tool's SMART status follows
// for disks that report one.
int smart(const Parsed& p) {
  MachineStore store(p.root);
  auto lock = lockOf(store, RootSide::actingFor().has_value());
  if (!lock) return 1;
  std::string why;
  auto m = store.load(&why);
  if (!m) return fail(why);
  Disk* d = m->findDisk(p.operand);
  if (!d) return fail(p.operand + " is not a disk of this machine");
  if (p.value == "none") {
    d->smart.reset();
  } else {
    const std::string protocol = d->smart ? d->smart->protocol : d->bus == "PCI-Express" ? "NVMe" : "ATA";
    auto record = SmartPresets::make(p.value, protocol, d->smart ? d->smart->model : d->mediaName);
    if (!record) return fail("unknown SMART preset " + p.value + " (healthy, failing, hot or none)");
    d->smart = record;
    if (d->smartStatus != "Not Supported") d->smartStatus = record->passed() ? "Verified" : "Failing";
  }
  return store.save(*m, &why) ? 0 : fail(why);
}

// An administrator's show, refresh or smart: the machine folder opened as
// attach and detach open it (without links, in a bounded child), and the
// command run in that folder, as its owner, within kMachineTime: a
// machine.json that never answers or a lock the owner holds keeps the
// administrator waiting seconds, and the command says so.
int asAdministrator(const Parsed& p, const std::function<int(const Parsed&)>& body) {
  const std::string root = std::filesystem::absolute(p.root).string();
  const auto machine = openMachine(root);
  struct stat st {};
  if (!machine && ::stat(root.c_str(), &st) != 0 && errno == ENOENT) {
    return fail("there is no machine at " + root + " (make one with macsim init)");
  }
  if (!machine) return fail(vc::MachineFolder::refusal(root));
  std::string why;
  const auto inTheMachine = [&] {
    RootSide::useFolder(copyOf(machine->folder));
    if (!RootSide::enter(root, false, &why)) return fail(why);
    return body(p);
  };
  if (machine->owner == 0) return inTheMachine();  // root's own: nobody else's process to wait on
  const auto status = bounded(inTheMachine, kMachineTime);
  return status ? *status : ownerKeptWaiting(root);
}

}  // namespace

int run(const std::vector<std::string>& args) {
  auto p = parse(args);
  if (p && !p->value.empty() && p->command != "smart") p.reset();
  if (!p) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string why;
  RootSide::setCall("macsim", {p->command});
  // An administrator's commands enter the machine themselves, within bounds.
  const bool administrators = ::geteuid() == 0 && (p->command == "show" || p->command == "refresh" || p->command == "smart");
  if (administrators) return asAdministrator(*p, p->command == "show" ? show : p->command == "refresh" ? refresh : smart);
  if (p->command != "attach" && p->command != "detach" && !RootSide::enter(p->root, p->command == "init", &why)) {
    return fail(why);
  }
  if (p->command == "init") return init(*p);
  if (p->command == "attach") return attach(*p);
  if (p->command == "detach") return detach(*p);
  if (p->command == "show") return show(*p);
  if (p->command == "refresh") return refresh(*p);
  if (p->command == "smart") return smart(*p);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace macsim::Commands
