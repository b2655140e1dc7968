/*
 * Opens the host devices recorded for one owner and keeps, for each, its descriptor, a hold and
 * the byte ranges claimed for writing. open() admits a device only after its checks, and
 * byNumber() then finds it by the text a request carries. standing() asks the record again whether
 * the device is still the owner's, and claim() reserves a range and remembers it, so that later
 * writes inside it need no new claim. closeAll() gives everything up in a fixed order.
 */
#include "core/OpenedDevices.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <iterator>

#include "Platform/HostAttachments.h"
#include "Platform/RootState.h"
#include "machine/HostDevices.h"

namespace macsim {
namespace {

uint64_t deviceSize(int fd) {
  uint64_t bytes = 0;
  return ::ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
}

// Falls back to 512 when the kernel gives no answer or a smaller one; the comparison is made while
// the value is signed, so a negative one cannot turn into a huge size.
uint32_t sectorSize(int fd) {
  int bytes = 0;
  return ::ioctl(fd, BLKSSZGET, &bytes) == 0 && bytes >= 512 ? static_cast<uint32_t>(bytes) : 512;
}

// [start, end) lies within one of `ranges` (start -> end).
bool covered(const std::map<uint64_t, uint64_t>& ranges, uint64_t start, uint64_t end) {
  // Only the last range that starts at or before `start` can hold it. Looking at that one is
  // enough because add() joins ranges that touch: [0, 4096) and [4096, 8192) are kept as one, so
  // [2048, 6144) is found covered.
  auto it = ranges.upper_bound(start);
  return it != ranges.begin() && std::prev(it)->second >= end;
}

// [start, end) added to `ranges`, merged with those it meets: a tool's run
// of writes is one range.
void add(std::map<uint64_t, uint64_t>& ranges, uint64_t start, uint64_t end) {
  // With [0, 4096) and [8192, 12288) kept, adding [4096, 8192) first takes in the range before it,
  // then the loop takes the one after, leaving [0, 12288).
  auto it = ranges.upper_bound(start);
  if (it != ranges.begin() && std::prev(it)->second >= start) {
    --it;
    start = it->first;
    end = std::max(end, it->second);
    it = ranges.erase(it);
  }
  while (it != ranges.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = ranges.erase(it);
  }
  ranges.emplace(start, end);
}

}  // namespace

std::string numberText(dev_t rdev) { return std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev)); }

OpenedDevices OpenedDevices::open(uid_t owner) {
  OpenedDevices opened;
  opened.records_ = vc::RootRecord::forOwner(owner);
  if (!opened.records_) return opened;
  opened.claims_ = vc::RootState::devices();
  for (const vc::HostAttachments::Device& d : vc::HostAttachments::recordedIn(*opened.records_)) {
    // The hold is taken before the device is opened, and standing() reads the record again after
    // both: the list this loop walks is older than the hold, and a device may have left the record
    // since.
    Device kept{{d.rdev, 0, 512}, d.identity, vc::DeviceHolds::Hold::take(d.rdev), {}, {}, {}};
    if (!kept.hold) continue;
    std::string busy;
    kept.fd.reset(vc::HostAttachments::open(d, O_RDWR));
    if (!kept.fd || !HostDevices::unused(d.path, &busy) || !opened.standing(kept)) continue;
    kept.device.size = deviceSize(kept.fd.get());
    kept.device.sectorSize = sectorSize(kept.fd.get());
    opened.devices_.push_back(std::move(kept));
  }
  return opened;
}

std::vector<RootSide::HostDevice> OpenedDevices::list() const {
  std::vector<RootSide::HostDevice> out;
  for (const Device& d : devices_) out.push_back(d.device);
  return out;
}

// The pointer leads into devices_, and claim() knows a device by that address, so pass on the
// entry itself, never a copy.
const OpenedDevices::Device* OpenedDevices::byNumber(const std::string& text) const {
  for (const Device& d : devices_) {
    if (numberText(d.device.rdev) == text) return &d;
  }
  return nullptr;
}

// Number and identity must both match, since the kernel can give a number to another device later.
bool OpenedDevices::standing(const Device& device) const {
  if (!records_ || !device.hold || device.hold->told()) return false;
  const auto recorded = vc::HostAttachments::recordedIn(*records_);
  return std::any_of(recorded.begin(), recorded.end(), [&](const vc::HostAttachments::Device& d) {
    return d.rdev == device.device.rdev && d.identity == device.identity;
  });
}

std::vector<int> OpenedDevices::notices() const {
  // One notice for the process, whichever device a detach forgot.
  for (const Device& d : devices_) {
    if (d.hold && d.hold->notice() >= 0) return {d.hold->notice()};
  }
  return {};
}

std::string OpenedDevices::claim(const Device& device, uint64_t offset, uint64_t length) {
  const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return &d == &device; });
  if (it == devices_.end()) return "a device root did not open";
  Device& d = *it;
  const uint64_t end = offset + length;
  if (covered(d.claimed, offset, end)) return {};
  std::string why;
  // The first claim creates the object, later ones extend it. A refusal leaves `claimed` as it
  // was, so the same range is asked for again next time.
  if (d.claim ? !d.claim->extend(d.fd.get(), offset, length, &why)
              : !(d.claim = vc::WriteClaims::take(claims_, d.fd.get(), offset, length, &why))) {
    return why;
  }
  add(d.claimed, offset, end);
  return {};
}

void OpenedDevices::closeAll() {
  // The device first, its claim and hold after: a detach waits for the hold.
  for (Device& d : devices_) d.fd.reset();
  for (Device& d : devices_) d.claim.reset();
  for (Device& d : devices_) d.hold.reset();
  // The entries stay in devices_, but without the records standing() is false for each of them.
  records_.reset();
}

}  // namespace macsim
