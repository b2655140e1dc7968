// Serves one volume's bytes through libfuse as a single fixed-size file in an otherwise empty
// folder. Kernel requests arrive on the thread started by start(), pass through the handlers and
// reach the VolumeBacking handed to fuse_new, which turns file offsets into disk offsets.
// fuse_loop takes one request at a time, so handlers never overlap. stop() must end that loop
// before the backing is flushed or destroyed.
#define FUSE_USE_VERSION 31
#include "mac_ntfs/nfsapp/VolumeWindow.h"

#include <fcntl.h>
#include <fuse.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kName = "/volume";

// Owns the descriptor it is given and closes it when destroyed.
class PlainWindow final : public VolumeBacking {
 public:
  PlainWindow(int fd, uint64_t offset, uint64_t length) : fd_(fd), offset_(offset), length_(length) {}
  ~PlainWindow() override { ::close(fd_); }
  uint64_t size() const override { return length_; }
  bool read(void* buffer, uint64_t length, uint64_t offset) override {
    return inside(length, offset) && transfer(buffer, length, offset, false);
  }
  bool write(const void* buffer, uint64_t length, uint64_t offset) override {
    return inside(length, offset) && transfer(const_cast<void*>(buffer), length, offset, true);
  }
  bool flush() override { return ::fsync(fd_) == 0; }

 private:
  // Subtracts instead of adding offset and length, as a huge sum could wrap around and pass. With
  // length_ 1000, offset 900 and length 200, 200 <= 100 fails.
  bool inside(uint64_t length, uint64_t offset) const { return offset <= length_ && length <= length_ - offset; }
  bool transfer(void* buffer, uint64_t length, uint64_t offset, bool writing) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
      ssize_t n = writing ? ::pwrite(fd_, p, length, off_t(offset_ + offset)) : ::pread(fd_, p, length, off_t(offset_ + offset));
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes, such as the end of the underlying file, counts as failure, or the loop would
      // never finish.
      if (n <= 0) return false;
      p += n;
      offset += uint64_t(n);
      length -= uint64_t(n);
    }
    return true;
  }
  int fd_;
  uint64_t offset_;
  uint64_t length_;
};

// Valid only inside a handler: with no init operation set, private_data stays the pointer given to
// fuse_new.
VolumeBacking& backingOf() { return *static_cast<VolumeBacking*>(fuse_get_context()->private_data); }

int getattrOp(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0700;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kName) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0600;
  st->st_nlink = 1;
  st->st_size = off_t(backingOf().size());
  return 0;
}

int openOp(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kName) != 0) return -ENOENT;
  // Reads and writes bypass the kernel's page cache for this file and come straight to the
  // handlers.
  fi->direct_io = 1;
  return 0;
}

int readOp(const char*, char* buf, size_t size, off_t offset, fuse_file_info*) {
  uint64_t total = backingOf().size();
  if (offset < 0 || uint64_t(offset) >= total) return 0;
  // A read across the end is shortened: 4096 bytes asked 512 before the end give 512. Writes are
  // not, so one that crosses the end fails whole with EIO.
  size = size_t(std::min<uint64_t>(size, total - uint64_t(offset)));
  return backingOf().read(buf, size, uint64_t(offset)) ? int(size) : -EIO;
}

int writeOp(const char*, const char* buf, size_t size, off_t offset, fuse_file_info*) {
  if (offset < 0) return -EINVAL;
  return backingOf().write(buf, size, uint64_t(offset)) ? int(size) : -EIO;
}

int fsyncOp(const char*, int, fuse_file_info*) { return backingOf().flush() ? 0 : -EIO; }
// The size is fixed, so only a truncate to the present size succeeds.
int truncateOp(const char*, off_t size, fuse_file_info*) { return uint64_t(size) == backingOf().size() ? 0 : -EPERM; }

int readdirOp(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  fill(buf, ".", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buf, "..", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buf, kName + 1, nullptr, 0, fuse_fill_dir_flags(0));
  return 0;
}

}  // namespace

std::unique_ptr<VolumeBacking> openPlainWindow(const std::string& path, uint64_t offset, uint64_t length,
                                               bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PlainWindow>(fd, offset, length);
}

VolumeWindow::VolumeWindow(std::unique_ptr<VolumeBacking> backing) : backing_(std::move(backing)) {}

VolumeWindow::~VolumeWindow() { stop(); }

bool VolumeWindow::start(const std::string& folder) {
  static const fuse_operations ops = [] {
    fuse_operations o{};
    o.getattr = getattrOp;
    o.open = openOp;
    o.read = readOp;
    o.write = writeOp;
    o.fsync = fsyncOp;
    o.truncate = truncateOp;
    o.readdir = readdirOp;
    return o;
  }();
  folder_ = folder;
  std::vector<std::string> argText = {"NFSServer", "-o", "fsname=volcraft-window"};
  std::vector<char*> argv;
  for (auto& a : argText) argv.push_back(a.data());
  fuse_args args = FUSE_ARGS_INIT(int(argv.size()), argv.data());
  fuse_ = fuse_new(&args, &ops, sizeof ops, backing_.get());
  if (!fuse_) return false;
  if (fuse_mount(fuse_, folder.c_str()) != 0) {
    fuse_destroy(fuse_);
    // Null keeps a later stop() from touching the destroyed handle.
    fuse_ = nullptr;
    return false;
  }
  loop_ = std::thread([f = fuse_] { fuse_loop(f); });
  return true;
}

void VolumeWindow::stop() {
  if (!fuse_) return;
  fuse_exit(fuse_);
  // fuse_exit only sets a flag; unmounting wakes a loop blocked on its next request, so the join
  // can return.
  fuse_unmount(fuse_);
  if (loop_.joinable()) loop_.join();
  fuse_destroy(fuse_);
  fuse_ = nullptr;
  // Flushed after the join, when no handler can still be writing.
  backing_->flush();
}
