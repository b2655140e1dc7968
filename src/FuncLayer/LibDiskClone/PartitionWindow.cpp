/*
 * Opens a partition's backing and serves it as a mounted file until it is closed. open ends any
 * earlier window, resolves the partition, opens the backing and mounts it on a fresh folder; the
 * members are set only after all of this worked, so a set window_ means open. close goes the other
 * way: it stops the window, drops it and then removes its folder. The trial mount uses the same
 * folder and window types with an empty backing.
 */
#include "FuncLayer/LibDiskClone/PartitionWindow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "FuncLayer/DiskParse/VolumeWindow.h"
#include "Platform/DiskEvents.h"

namespace {

// Nothing behind the trial window.
class EmptyBacking final : public VolumeBacking {
 public:
  uint64_t size() const override { return 0; }
  bool read(void*, uint64_t length, uint64_t) override { return length == 0; }
  bool write(const void*, uint64_t length, uint64_t) override { return length == 0; }
  bool flush() override { return true; }
};

std::unique_ptr<VolumeBacking> openBacking(const vc::DeviceWindow& place, bool writable, std::string* why) {
  const int fd = ::open(place.backingPath.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  // The type is checked on the opened descriptor, not on the path, so it holds for the very file
  // that is served.
  if (fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    return openPlainWindow(fd, place);
  // errno is put into words before close, which could change it.
  if (why) *why = "cannot open " + place.backingPath + (fd < 0 ? std::string(": ") + std::strerror(errno) : "");
  if (fd >= 0) ::close(fd);
  return nullptr;
}

}  // namespace

// A private folder for one window, removed with the object.
struct PartitionWindow::Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "volcraft-window-XXXXXX").string();
    // If no folder can be made, path stays empty, and callers must test it before mounting.
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    // rmdir removes only an empty folder that is not a mount point, so the window must be stopped
    // first.
    if (!path.empty()) ::rmdir(path.c_str());
  }
  std::string path;
};

PartitionWindow::PartitionWindow() = default;

PartitionWindow::~PartitionWindow() { close(); }

bool PartitionWindow::Mountable() {
  Folder folder;
  VolumeWindow window(std::make_unique<EmptyBacking>());
  const bool mounted = !folder.path.empty() && window.start(folder.path);
  window.stop();
  return mounted;
}

bool PartitionWindow::open(const std::string& partition, const vc::DeviceNodes* nodes, bool writable,
                           std::string* why) {
  close();
  const std::optional<vc::DeviceWindow> place = nodes ? nodes->resolve(partition) : std::nullopt;
  if (!place) {
    if (why) *why = partition + " is no partition of this machine";
    return false;
  }
  std::unique_ptr<VolumeBacking> backing = openBacking(*place, writable, why);
  if (!backing) return false;
  auto folder = std::make_unique<Folder>();
  auto window = std::make_unique<VolumeWindow>(std::move(backing));
  if (folder->path.empty() || !window->start(folder->path)) {
    if (why) *why = "the window of " + partition + " could not be mounted";
    return false;
  }
  folder_ = std::move(folder);
  window_ = std::move(window);
  machineFolder_ = place->machineFolder;
  writable_ = writable;
  return true;
}

std::string PartitionWindow::file() const { return window_ ? window_->file() : std::string(); }

bool PartitionWindow::close() {
  if (!window_) return true;
  // The result is kept because the window is gone before it can be returned.
  const bool handedOn = window_->stop();
  window_.reset();
  folder_.reset();
  if (writable_ && !machineFolder_.empty()) vc::DiskEvents::announceChange(machineFolder_);
  return handedOn;
}
