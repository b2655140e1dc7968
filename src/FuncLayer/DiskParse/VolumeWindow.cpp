#define FUSE_USE_VERSION 312
#include "FuncLayer/DiskParse/VolumeWindow.h"

#include <fcntl.h>
#include <fuse.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

struct VolumeWindow::Writing {
  explicit Writing(VolumeWindow& w) : window(w) { ++window.writing_; }
  ~Writing() { --window.writing_; }
  VolumeWindow& window;
};

namespace {

constexpr const char* kName = "/volume";
constexpr auto kWriteBackPeriod = std::chrono::milliseconds(500);

// Hands the kernel's cached writes of the window to this process (and so to
// the backing); with `wait`, returns when they have all been served.
bool writeBack(int fd, bool wait) {
  unsigned flags = SYNC_FILE_RANGE_WRITE;
  if (wait) flags |= SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER;
  return ::sync_file_range(fd, 0, 0, flags) == 0;
}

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
  bool inside(uint64_t length, uint64_t offset) const { return offset <= length_ && length <= length_ - offset; }
  bool transfer(void* buffer, uint64_t length, uint64_t offset, bool writing) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
      ssize_t n = writing ? ::pwrite(fd_, p, length, off_t(offset_ + offset)) : ::pread(fd_, p, length, off_t(offset_ + offset));
      if (n < 0 && errno == EINTR) continue;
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

VolumeWindow& windowOf() { return *static_cast<VolumeWindow*>(fuse_get_context()->private_data); }
VolumeBacking& backingOf() { return windowOf().backing(); }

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
  // Only this process changes the bytes behind the window, so the kernel
  // may keep its pages between opens.
  fi->keep_cache = 1;
  return 0;
}

void* initOp(fuse_conn_info* conn, fuse_config* cfg) {
  if (conn->capable & FUSE_CAP_WRITEBACK_CACHE) conn->want |= FUSE_CAP_WRITEBACK_CACHE;
  conn->max_write = 1u << 20;
  conn->max_readahead = 1u << 20;
  cfg->kernel_cache = 1;
  cfg->attr_timeout = 3600;
  cfg->entry_timeout = 3600;
  return fuse_get_context()->private_data;
}

// The kernel keeps times itself with the write-back cache and may send them.
int utimensOp(const char*, const struct timespec*, fuse_file_info*) { return 0; }

int readOp(const char*, char* buf, size_t size, off_t offset, fuse_file_info*) {
  uint64_t total = backingOf().size();
  if (offset < 0 || uint64_t(offset) >= total) return 0;
  size = size_t(std::min<uint64_t>(size, total - uint64_t(offset)));
  return backingOf().read(buf, size, uint64_t(offset)) ? int(size) : -EIO;
}

int writeOp(const char*, const char* buf, size_t size, off_t offset, fuse_file_info*) {
  if (offset < 0) return -EINVAL;
  VolumeWindow::Writing writing(windowOf());
  if (backingOf().write(buf, size, uint64_t(offset))) return int(size);
  windowOf().noteFailure();
  return -EIO;
}

int fsyncOp(const char*, int, fuse_file_info*) {
  if (backingOf().flush()) return 0;
  windowOf().noteFailure();
  return -EIO;
}
int truncateOp(const char*, off_t size, fuse_file_info*) { return uint64_t(size) == backingOf().size() ? 0 : -EPERM; }

int readdirOp(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  fill(buf, ".", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buf, "..", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buf, kName + 1, nullptr, 0, fuse_fill_dir_flags(0));
  return 0;
}

}  // namespace

std::unique_ptr<VolumeBacking> openPlainWindow(int fd, const vc::DeviceWindow& window) {
  return std::make_unique<PlainWindow>(fd, window.offset, window.length);
}

VolumeWindow::VolumeWindow(std::unique_ptr<VolumeBacking> backing) : backing_(std::move(backing)) {}

VolumeWindow::~VolumeWindow() { stop(); }

bool VolumeWindow::start(const std::string& folder) {
  folder_ = folder;
  if (!serve(folder)) return false;
  writeBack_.emplace();
  writeBack_->start(file());
  return true;
}

int VolumeWindow::openDevice() { return ::geteuid() == 0 ? ::open("/dev/fuse", O_RDWR | O_CLOEXEC) : -1; }

bool VolumeWindow::mount(int device, const std::string& folder, std::string* why) {
  // What libfuse would ask of the kernel for a window root mounts itself.
  const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0";
  if (::mount("volcraft-window", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) == 0) return true;
  if (why) *why = std::string("the volume window cannot be mounted: ") + std::strerror(errno);
  return false;
}

bool VolumeWindow::serveMounted(int device) {
  if (device < 0) return false;
  // libfuse takes "/dev/fd/N" as a device another process mounted.
  if (serve("/dev/fd/" + std::to_string(device))) return true;
  ::close(device);
  return false;
}

bool VolumeWindow::serve(const std::string& mountPoint) {
  static const fuse_operations ops = [] {
    fuse_operations o{};
    o.getattr = getattrOp;
    o.open = openOp;
    o.read = readOp;
    o.write = writeOp;
    o.fsync = fsyncOp;
    o.truncate = truncateOp;
    o.readdir = readdirOp;
    o.init = initOp;
    o.utimens = utimensOp;
    return o;
  }();
  std::vector<std::string> argText = {"NFSServer", "-o", "fsname=volcraft-window"};
  std::vector<char*> argv;
  for (auto& a : argText) argv.push_back(a.data());
  fuse_args args = FUSE_ARGS_INIT(int(argv.size()), argv.data());
  fuse_ = fuse_new(&args, &ops, sizeof ops, this);
  fuse_opt_free_args(&args);  // fuse_new copies what it parses into args
  if (!fuse_) return false;
  if (fuse_mount(fuse_, mountPoint.c_str()) != 0) {
    fuse_destroy(fuse_);
    fuse_ = nullptr;
    return false;
  }
  serving_.store(true);
  loop_ = std::thread([this, f = fuse_] {
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, 4);
    fuse_loop_cfg_set_idle_threads(config, 4);
    fuse_loop_mt(f, config);
    fuse_loop_cfg_destroy(config);
    serving_.store(false);
  });
  return true;
}

bool VolumeWindow::settled() { return (!writeBack_ || writeBack_->settled()) && writing_ == 0; }

bool VolumeWindow::stop() {
  if (!fuse_) return !failed_.load();
  if (writeBack_ && !writeBack_->finish()) failed_.store(true);
  writeBack_.reset();
  fuse_exit(fuse_);
  fuse_unmount(fuse_);
  if (loop_.joinable()) loop_.join();
  fuse_destroy(fuse_);
  fuse_ = nullptr;
  if (!backing_->flush()) failed_.store(true);
  return !failed_.load();
}

bool WindowWriteBack::start(const std::string& file) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return false;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void WindowWriteBack::loop() {
  std::unique_lock lock(lock_);
  while (!wake_.wait_for(lock, kWriteBackPeriod, [&] { return stopping_; })) {
    lock.unlock();
    writeBack(fd_, false);
    lock.lock();
  }
}

bool WindowWriteBack::settled() { return fd_ >= 0 && writeBack(fd_, true); }

bool WindowWriteBack::finish() {
  if (fd_ < 0) return true;
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  const bool handedOn = writeBack(fd_, true);
  ::close(fd_);
  fd_ = -1;
  return handedOn;
}
