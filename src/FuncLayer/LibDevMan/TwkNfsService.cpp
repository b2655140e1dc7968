/*
 * Keeps the process-wide NTFS write service behind a mutex and supplies the fallback used until
 * one is installed. Install swaps the pointer and sharedInstance hands out a copy of it under the
 * same lock, so a caller's service stays alive even after it has been replaced.
 */
#include "FuncLayer/LibDevMan/TwkNfsService.h"

#include <mutex>

namespace {

// Overrides just the pure virtual calls; mounting, stopping and the rest use the base class
// defaults.
class NothingServed final : public TwkNfsService {
 public:
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string&) override { return std::nullopt; }
  int32_t getNfsVolumeStatus(const std::string&) override { return -1; }
  int64_t unmountNfsVolume(const std::string&) override { return kUnmountNoServer; }
};

// A function-local static is built on first use, so Install() also works during the static
// initialisation of another source file.
std::mutex& installedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TwkNfsService>& installed() {  // guarded by installedMutex()
  static std::shared_ptr<TwkNfsService> service = TwkNfsService::NotServed();
  return service;
}

}  // namespace

TwkNfsMountResultInfo TwkNfsService::mountNfsVolume(const std::string&, const std::string&, const std::string&,
                                                    const std::optional<std::string>&,
                                                    const std::optional<std::string>&,
                                                    const std::optional<std::string>&,
                                                    const std::optional<std::string>&) {
  // The default result carries kMountFailed (-0x1070003) and an empty mount point, so an
  // implementation that does not override this reports a failed mount.
  return {};
}

TwkNfsMountResultInfo TwkNfsService::mountNfsVolume(const std::string&, const std::string&, const std::string&,
                                                    const std::string&, const std::optional<std::string>&) {
  return {};
}

void TwkNfsService::setNfsUnMountCallBack(UnmountCallback) {}

std::shared_ptr<TwkNfsService> TwkNfsService::NotServed() { return std::make_shared<NothingServed>(); }

std::shared_ptr<TwkNfsService> TwkNfsService::sharedInstance() {
  std::lock_guard lock(installedMutex());
  return installed();
}

void TwkNfsService::Install(std::shared_ptr<TwkNfsService> service) {
  std::lock_guard lock(installedMutex());
  installed() = service ? std::move(service) : NotServed();
}
