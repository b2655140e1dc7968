// Targets for the tests that a writer's bytes are on the device when it says
// done, and that a write the device fails fails the work.
//
// WatchedLoop: a loop device over an image file that another process (the
// watcher) keeps open the whole time, as a disk monitor or udev's probe does.
// An engine's close is then never the device's last, so it writes nothing
// back: what the backing file holds right after the engine returns is what
// the engine itself flushed. Each page is written back as a request of its
// own, so that a failed page is never hidden in a request written in part.
//
// ShortOfRoom: a tmpfs folder. Once its files are in place, NoMoreRoom()
// shrinks it to what they hold: a loop device over a sparse image there takes
// every write at once and fails it only when the kernel writes it back and the
// file cannot grow into a hole, as a failing disk does after its cache took
// the bytes. Writes over bytes the image holds still succeed.
//
// HandTo gives the loop device's node to a user, as a desktop hands a
// removable disk to the person at its seat; Detach gives it back to its
// owner first, so no later user of that loop device finds it open to them.
//
// Root only: where losetup or mount is not allowed, ok() is false and the
// test skips.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/UniqueFd.h"
#include "support/LoopDevice.h"

namespace vctest {

class WatchedLoop {
 public:
  WatchedLoop(const std::string& image, uint32_t sectorSize);
  ~WatchedLoop() { Detach(); }
  WatchedLoop(const WatchedLoop&) = delete;
  WatchedLoop& operator=(const WatchedLoop&) = delete;

  bool ok() const { return !loop_.path().empty() && watcher_ > 0; }
  const std::string& path() const { return loop_.path(); }
  const std::string& image() const { return image_; }
  // What the backing file holds at `offset`: what reached the device.
  std::string backing(uint64_t offset, size_t length) const;
  // What the loop device shows at `offset`, its cache included.
  std::string device(uint64_t offset, size_t length) const;
  // The node becomes `uid`'s and `gid`'s, readable and writable by them
  // alone; false when it cannot.
  bool HandTo(uid_t uid, gid_t gid);
  // Lets the device go: its node goes back to its owner, the watcher ends,
  // then the loop device.
  bool Detach();

 private:
  void endWatcher();
  bool giveBack();

  std::string image_;
  LoopDevice loop_;
  std::optional<struct stat> handedFrom_;  // the node's owner and mode before HandTo
  int watcher_ = -1;    // the watcher's pid
  vc::UniqueFd hold_;   // the watcher keeps the device open until this closes
};

class ShortOfRoom {
 public:
  // A tmpfs of `bytes` mounted on a new folder of the temporary folder.
  explicit ShortOfRoom(uint64_t bytes);
  // Leaves the tmpfs no room beyond what its files hold (and a page of its
  // own, since a tmpfs of size 0 has no bound); false when it cannot.
  bool NoMoreRoom();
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
