#include "FuncLayer/LibDiskClone/NtfsGrower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/VolumeWindow.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/DiskEvents.h"
#include "Platform/SystemTools.h"

namespace {

constexpr auto kToolTimeLimit = std::chrono::hours(2);

// A private folder for one window, removed with the object.
class WindowFolder {
 public:
  WindowFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "volcraft-window-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WindowFolder() {
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  WindowFolder(const WindowFolder&) = delete;
  WindowFolder& operator=(const WindowFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Nothing behind the trial window.
class EmptyBacking final : public VolumeBacking {
 public:
  uint64_t size() const override { return 0; }
  bool read(void*, uint64_t length, uint64_t) override { return length == 0; }
  bool write(const void*, uint64_t length, uint64_t) override { return length == 0; }
  bool flush() override { return true; }
};

// The partition's bytes, opened with this process's own rights as the clone
// engine opens them (a link or anything but an image file or a block device
// is refused).
std::unique_ptr<VolumeBacking> openWindow(const vc::DeviceWindow& place, std::string* why) {
  const int fd = ::open(place.backingPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    return openPlainWindow(fd, place);
  if (why) *why = "cannot open " + place.backingPath + (fd < 0 ? std::string(": ") + std::strerror(errno) : "");
  if (fd >= 0) ::close(fd);
  return nullptr;
}

// ntfsresize does not look for Windows' marks: it would rewrite a volume
// Windows hibernated or left with work in its journal, which Windows then
// resumes or replays over the new layout.
bool shutDownCleanly(const std::string& partition, const vc::DeviceNodes* nodes, std::string* why) {
  CDiskIO device(partition, nodes);
  const AllocationTrust::Answer trust = AllocationTrust::Judge(&device, 0);
  if (trust.fileSystem == AllocationTrust::FileSystem::Ntfs && trust.trusted()) return true;
  if (why) *why = partition + " holds no NTFS volume that was shut down cleanly";
  return false;
}

}  // namespace

NtfsGrower::NtfsGrower(const vc::DeviceNodes* nodes, vc::ProcessRunner& runner) : nodes_(nodes), runner_(runner) {}

bool NtfsGrower::Available() {
  if (!available_) {
    available_ = vc::SystemTools::hostProgram("ntfsresize") && vc::SystemTools::hostProgram("ntfsfix") && mountsWindows();
  }
  return *available_;
}

bool NtfsGrower::mountsWindows() const {
  WindowFolder folder;
  VolumeWindow window(std::make_unique<EmptyBacking>());
  const bool mounted = !folder.path().empty() && window.start(folder.path());
  window.stop();
  if (!mounted) OcLog::Info("no FUSE window can be mounted here: NTFS volumes keep their size in a clone");
  return mounted;
}

bool NtfsGrower::Grow(const std::string& partition, const std::atomic<bool>* cancel, std::string* why) {
  const std::optional<vc::DeviceWindow> place = nodes_ ? nodes_->resolve(partition) : std::nullopt;
  if (!place) {
    if (why) *why = partition + " is no partition of this machine";
    return false;
  }
  if (!shutDownCleanly(partition, nodes_, why)) return false;
  std::unique_ptr<VolumeBacking> backing = openWindow(*place, why);
  if (!backing) return false;
  WindowFolder folder;
  VolumeWindow window(std::move(backing));
  if (folder.path().empty() || !window.start(folder.path())) {
    if (why) *why = "the window of " + partition + " could not be mounted";
    return false;
  }
  // Without --force: a volume that is not clean is refused, not grown.
  const bool grown =
      runTool("ntfsresize", {"--no-progress-bar", window.file()}, cancel, "Successfully resized NTFS", why) &&
      runTool("ntfsfix", {"-d", window.file()}, cancel, "processed successfully", why);
  window.stop();
  if (!place->machineFolder.empty()) vc::DiskEvents::announceChange(place->machineFolder);
  return grown;
}

bool NtfsGrower::runTool(const std::string& name, const std::vector<std::string>& args,
                         const std::atomic<bool>* cancel, const char* success, std::string* why) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::hostProgram(name).value_or("/nonexistent/" + name);
  spec.args = args;
  spec.stdinData = "y\n";  // ntfsresize's "Are you sure you want to proceed"
  spec.mergeStderr = true;
  spec.timeout = kToolTimeLimit;
  spec.cancel = cancel;
  const vc::ProcessResult run = runner_.run(spec);
  OcLog::Info(name + ": " + run.out);
  if (run.ok() && run.out.find(success) != std::string::npos) return true;
  if (why) *why = name + " failed: " + run.out.substr(run.out.size() > 400 ? run.out.size() - 400 : 0);
  return false;
}
