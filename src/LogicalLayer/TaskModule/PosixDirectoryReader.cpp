/*
 * Lists a folder and reads the status of its entries through one open directory descriptor. open
 * turns a path into a PosixListing, which owns the stream and closes it when destroyed. Status,
 * device and file system questions go through the same descriptor, so they keep answering for the
 * opened folder even if its path is renamed.
 */
#include "LogicalLayer/TaskModule/PosixDirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>

namespace {

bool isVirtualFsType(long type) {
  switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BPF_FS_MAGIC:
      return true;
    default:
      return false;
  }
}

class PosixListing : public DirListing {
 public:
  explicit PosixListing(DIR* dir) : dir_(dir) {}
  ~PosixListing() override { ::closedir(dir_); }
  PosixListing(const PosixListing&) = delete;
  PosixListing& operator=(const PosixListing&) = delete;

  bool next(DirEntry& entry) override {
    const dirent* d = ::readdir(dir_);
    if (!d) return false;
    entry.name = d->d_name;
    // A file system that gives no type reports DT_UNKNOWN, which becomes kOther like a regular
    // file, so the caller must ask status for the kind.
    entry.kind = d->d_type == DT_DIR   ? EntryKind::kFolder
                 : d->d_type == DT_LNK ? EntryKind::kSymbolicLink
                                       : EntryKind::kOther;
    return true;
  }

  bool status(std::string_view name, EntryStatus& out) override {
    // Names from readdir are zero-terminated; copy only a foreign view.
    char buffer[NAME_MAX + 1];
    if (name.size() > NAME_MAX) return false;
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    struct stat st;
    // Describes a link itself, not its target, and does not trigger an automount.
    if (::fstatat(::dirfd(dir_), buffer, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
      return false;
    }
    out.mode = st.st_mode;
    out.size = st.st_size;
    out.blocks = st.st_blocks;
    out.device = st.st_dev;
    return true;
  }

  uint64_t device() const override {
    struct stat st;
    return ::fstat(::dirfd(dir_), &st) == 0 ? st.st_dev : 0;
  }

  bool onVirtualFileSystem() const override {
    struct statfs fs;
    return ::fstatfs(::dirfd(dir_), &fs) == 0 && isVirtualFsType(fs.f_type);
  }

 private:
  DIR* dir_;
};

}  // namespace

std::unique_ptr<DirListing> PosixDirectoryReader::open(const std::string& path, bool followLink) {
  // O_NOFOLLOW refuses a link only as the last part of the path; links in earlier parts are still
  // followed.
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  // fdopendir takes over fd only on success, so a failure has to close it here.
  if (!dir) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixListing>(dir);
}

PosixDirectoryReader& PosixDirectoryReader::sharedInstance() {
  static PosixDirectoryReader reader;
  return reader;
}
