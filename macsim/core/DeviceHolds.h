// DeviceHolds: which of root's sessions (RootSide) hold a host device, so
// that a detach ends every one of them before it returns, and an attach
// refuses a device one of them still holds.
//
// A session holds each device it opened by a shared lock on a file of
// root's named after the device's number ("<major>-<minor>" in
// RootState::devices), from before it opens the device until after it
// closed it and every tool it ran on it ended, and it watches that file
// (notice()). release(), run once root's record forgot the device, tells
// every holder (the file's times change, which wakes each watcher) and waits
// until none holds it any more: a session told ends, closing the device,
// and only then lets go. held() says whether any session holds it now.
//
// The file is opened close-on-exec, so no tool keeps it, and a worker closes
// what it inherited right after the fork: no process of the user's holds
// one, or could keep a detach waiting.
//
// Threads: a Hold belongs to one thread; the functions may run on any.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "Platform/UniqueFd.h"

namespace macsim::DeviceHolds {

class Hold {
 public:
  // `rdev` held and watched by this process; nothing when root's folder
  // cannot be made or the lock not taken.
  static std::optional<Hold> take(dev_t rdev);
  // Readable once a detach told the holders to let the device go.
  int notice() const { return notice_.get(); }
  // Whether a detach told them so (reads nothing: it stays readable).
  bool told() const;
  // The descriptors a worker closes after the fork.
  int lock() const { return lock_.get(); }

 private:
  vc::UniqueFd lock_, notice_;
};

bool held(dev_t rdev);
// Tells every holder of `rdev` to let it go and waits until none holds it,
// at most `limit`. False when one still does then (or root's folder cannot
// be made).
bool release(dev_t rdev, std::chrono::milliseconds limit);

}  // namespace macsim::DeviceHolds
