// A block device whose cache and bytes can differ, for the checks that say
// they read what a disk holds.
//
// LyingDisk: a loop device (a WatchedLoop, so no close of a writer's is the
// device's last) over the file vc-lying-disk serves from an image of the
// test's. Writes into [from, from + length) of it are taken and flushed but
// never reach the image, whose bytes there stay as they were: a
// counterfeit stick. With length 0 it is an honest disk over the same path.
// With Fault::Unreadable the range is worn instead: writes reach the image,
// and every read that touches the range fails with EIO, as a disk's bad
// sectors do. image() holds what the disk holds.
//
// MappedPages: another process that maps a range of a device (MAP_SHARED)
// and keeps its pages in memory, as a disk tool or viewer may: no drop of
// the cache then takes them, and a read through the cache answers with
// them whatever the device holds.
//
// Root only: where FUSE, loop devices or mounts are not allowed, ok() is
// false and the test skips.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/UniqueFd.h"
#include "support/WatchedTarget.h"

namespace vctest {

class LyingDisk {
 public:
  enum class Fault { KeepsOldBytes, Unreadable };
  LyingDisk(const std::string& image, uint64_t from, uint64_t length, Fault fault = Fault::KeepsOldBytes);
  ~LyingDisk();
  LyingDisk(const LyingDisk&) = delete;
  LyingDisk& operator=(const LyingDisk&) = delete;

  bool ok() const { return loop_ && loop_->ok(); }
  const std::string& path() const { return loop_->path(); }
  const std::string& image() const { return image_; }

 private:
  std::string image_, folder_;
  pid_t server_ = -1;
  std::unique_ptr<WatchedLoop> loop_;
};

class MappedPages {
 public:
  MappedPages(const std::string& device, uint64_t offset, uint64_t length);
  ~MappedPages();
  MappedPages(const MappedPages&) = delete;
  MappedPages& operator=(const MappedPages&) = delete;
  // The pages are mapped and in memory.
  bool ok() const { return mapper_ > 0; }

 private:
  pid_t mapper_ = -1;
  vc::UniqueFd hold_;  // its closing ends the mapper
};

}  // namespace vctest
