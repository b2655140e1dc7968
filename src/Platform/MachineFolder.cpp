#include "Platform/MachineFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "Platform/HostAttachments.h"
#include "Platform/ProcessRunner.h"
#include "Platform/RegularFile.h"
#include "Platform/SystemTools.h"

namespace vc {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr char kImages[] = "images";
constexpr char kVolumes[] = "Volumes";
constexpr char kRootPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Where the folder open as `fd` is now (it may have been moved since).
std::string currentPath(const FolderFd& fd) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(fd.procPath().c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Both descriptors hold the one folder (held open, its number is not reused).
bool sameFolder(const FolderFd& a, const FolderFd& b) {
  struct stat x {}, y {};
  return a && b && ::fstat(a.get(), &x) == 0 && ::fstat(b.get(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

int refuse(int fd, std::string* why, const std::string& reason) {
  if (fd >= 0) ::close(fd);
  if (why) *why = reason;
  return -1;
}

}  // namespace

std::string MachineFolder::refusal(const std::string& path) {
  return "cannot use the machine folder " + path +
         ": it must be an absolute path without links to a folder of the asking user's own that nobody else may write";
}

FolderFd MachineFolder::openOwned(const std::string& path, uid_t owner, std::string* why) {
  // The owner's own view first, in every case: root walks the path only
  // once a child of the owner's reached a folder by it, and takes only that
  // folder. So a refusal costs root the same work whatever the path holds
  // where the owner cannot look, and root never reaches a folder the owner
  // does not reach by that path.
  std::optional<UserRights::Identity> seen;
  if (::geteuid() != owner) {
    bool unanswered = false;
    seen = UserRights::identityAs(owner, [&] { return FolderFd::open(path).release(); }, &unanswered, "walk-as-user");
    if (!seen) {
      if (why) *why = unanswered ? UserRights::unansweredText() : refusal(path);
      return {};
    }
  }
  FolderFd fd = FolderFd::open(path);
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != owner ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) || (seen && UserRights::identityOf(fd.get()) != seen)) {
    if (why) *why = refusal(path);
    return {};
  }
  return fd;
}

bool MachineFolder::leadsTo(const std::string& path, const FolderFd& folder) { return sameFolder(FolderFd::open(path), folder); }

std::optional<MachineFolder> MachineFolder::open(const std::string& path, uid_t owner, std::string* why) {
  // The owner as the user database knows them, never with the folder's group.
  auto account = UserRights::User::account(owner);
  FolderFd fd = account ? openOwned(path, owner, why) : FolderFd();
  if (!fd) {
    if (why && !account) *why = refusal(path);  // openOwned said why otherwise
    return std::nullopt;
  }
  std::shared_ptr<const RootRecord::Folder> records;
  if (::geteuid() == 0) {
    if (auto folder = RootRecord::forOwner(owner)) records = std::make_shared<const RootRecord::Folder>(std::move(*folder));
  }
  return MachineFolder(std::move(fd), path, std::move(*account), std::move(records));
}

std::optional<MachineFolder> MachineFolder::reopen(std::string* why) const {
  FolderFd again = FolderFd::open(path_);
  if (!sameFolder(again, fd_)) {
    if (why) *why = refusal(path_);
    return std::nullopt;
  }
  return MachineFolder(std::move(again), path_, owner_, records_);
}

std::optional<std::string> MachineFolder::readFile(const std::string& name, size_t maxBytes) const {
  std::string text;
  if (RegularFile::readAt(fd_.get(), name, maxBytes, text) != RegularFile::Read::ok) return std::nullopt;
  return text;
}

std::string MachineFolder::below(const std::string& backingPath) const {
  const std::string prefix = path_ + "/";
  if (backingPath.rfind(prefix, 0) == 0) return backingPath.substr(prefix.size());
  return backingPath.empty() || backingPath.front() == '/' ? std::string() : backingPath;
}

FolderFd MachineFolder::parentOf(const std::string& relative, std::string* name) const {
  FolderFd at(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  size_t start = 0;
  for (size_t slash; at && (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string part = relative.substr(start, slash - start);
    if (!FolderFd::singleName(part)) return {};
    at = FolderFd(::openat(at.get(), part.c_str(), kFolderFlags));
  }
  *name = relative.substr(start);
  return FolderFd::singleName(*name) ? std::move(at) : FolderFd();
}

std::optional<MachineSource::Stamp> MachineFolder::imageStamp(const std::string& backingPath) const {
  std::string name;
  const FolderFd parent = parentOf(below(backingPath), &name);
  struct stat st {};
  if (!parent || ::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return Stamp{static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

bool MachineFolder::refresh() const {
  const std::string program = SystemTools::macsimProgram();
  const std::string folder = currentPath(fd_);
  if (program.empty() || folder.empty()) return true;
  // The owner's macsim on the owner's folder: nothing it does there is root's doing.
  const UserRights::Dropped probed = UserRights::runDropped(owner_, [&](int) {
    ProcessSpec spec;
    spec.program = program;
    spec.args = {"refresh", "--root", folder};
    spec.extraEnv = {kRootPath};
    spec.cleanEnvironment = true;
    spec.timeout = UserRights::kAnswerTime - std::chrono::seconds(2);  // ended before root gives up on it
    return ProcessRunner::shared().run(spec).ok() ? 0 : 1;
  }, 0, "nfs-probe");
  probeUnanswered_ = probed.unanswered;
  return !probed.unanswered;
}

int MachineFolder::openBacking(const DeviceWindow& window, bool writable, std::string* why,
                               const HostAttachments::Device* held) const {
  const int flags = (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  struct stat st {};
  if (window.isBlockDevice) {
    // The user's string only picks an entry of root's record; root opens what the record names.
    const auto device = records_ ? HostAttachments::recordedAt(*records_, window.backingPath) : std::nullopt;
    if (!device) {
      return refuse(-1, why,
                    window.backingPath + " is a host device that no administrator attached to this machine with macsim attach");
    }
    if (held && (device->rdev != held->rdev || !(device->identity == held->identity))) {
      return refuse(-1, why, window.backingPath + " was detached and attached again since it was held: ask again");
    }
    const int fd = HostAttachments::open(*device, writable ? O_RDWR : O_RDONLY);
    if (fd < 0 || (held && (::fstat(fd, &st) != 0 || st.st_rdev != held->rdev))) {
      return refuse(fd, why, window.backingPath + " is no longer the device an administrator attached: attach it again");
    }
    return fd;
  }
  const std::string relative = below(window.backingPath);
  std::string name;
  const FolderFd parent = relative.rfind(std::string(kImages) + "/", 0) == 0 ? parentOf(relative, &name) : FolderFd();
  if (!parent) return refuse(-1, why, window.backingPath + " lies outside the machine's images folder " + path_ + "/images");
  const int fd = ::openat(parent.get(), name.c_str(), flags);
  if (fd < 0) return refuse(fd, why, "cannot open " + window.backingPath + ": " + std::strerror(errno));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse(fd, why, window.backingPath + " is no image file");
  if (st.st_uid != owner_.uid()) return refuse(fd, why, window.backingPath + " is not owned by the machine folder's owner");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FolderFd MachineFolder::volumeFolder(const std::string& name) const {
  if (!FolderFd::singleName(name)) return {};
  const FolderFd volumes(::openat(fd_.get(), kVolumes, kFolderFlags));
  if (!volumes) return {};
  FolderFd folder(::openat(volumes.get(), name.c_str(), kFolderFlags));
  if (folder || errno != ENOENT || ::mkdirat(volumes.get(), name.c_str(), 0755) != 0) return folder;
  folder = FolderFd(::openat(volumes.get(), name.c_str(), kFolderFlags));
  // Made by root, it is the owner's, as if the owner had made it (a folder
  // has no other names, so the change reaches nothing else).
  if (folder && ::fchown(folder.get(), owner_.uid(), owner_.gid()) != 0) return {};
  return folder;
}

}  // namespace vc
