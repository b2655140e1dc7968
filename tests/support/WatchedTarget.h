// Targets for the tests that a writer's bytes are on the device when it says
// done, and that a write the device fails fails the work.
//
// WatchedLoop: a loop device over an image file with a second descriptor of
// the test's open on it the whole time, as a disk monitor or udev's probe
// keeps one. An engine's close is then never the device's last, so it writes
// nothing back: what the backing file holds right after the engine returns is
// what the engine itself flushed.
//
// ShortOfRoom: a tmpfs folder of a fixed size. A loop device over a sparse
// image there takes every write at once and fails it only when the kernel
// writes it back and the file cannot grow, as a failing disk does after its
// cache took the bytes.
//
// Root only: where losetup or mount is not allowed, ok() is false and the
// test skips.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/UniqueFd.h"
#include "support/LoopDevice.h"

namespace vctest {

class WatchedLoop {
 public:
  WatchedLoop(const std::string& image, uint32_t sectorSize);
  bool ok() const { return !loop_.path().empty() && watcher_.get() >= 0; }
  const std::string& path() const { return loop_.path(); }
  const std::string& image() const { return image_; }
  // What the backing file holds at `offset`: what reached the device.
  std::string backing(uint64_t offset, size_t length) const;
  // Lets the device go: the watcher's descriptor first, then the loop device.
  bool Detach();

 private:
  std::string image_;
  LoopDevice loop_;
  vc::UniqueFd watcher_;
};

class ShortOfRoom {
 public:
  // A tmpfs of `bytes` mounted on a new folder of the temporary folder.
  explicit ShortOfRoom(uint64_t bytes);
  ~ShortOfRoom();
  ShortOfRoom(const ShortOfRoom&) = delete;
  ShortOfRoom& operator=(const ShortOfRoom&) = delete;

  bool ok() const { return mounted_; }
  std::string operator/(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace vctest
