// DeviceHolds: which of root's processes hold a host device (a raised
// call's monitor, an NFS app serving one of its partitions), so that a
// detach ends every one of them before it returns, and an attach refuses a
// device one of them still holds.
//
// A session holds each device it opened by a shared lock on a file of
// root's named after the device's number ("<major>-<minor>" in
// RootState::devices), from before it opens the device until after it
// closed it and every tool it ran on it ended, and it names itself in the
// device's list of holders beside it (its pid and start time). A name whose
// process has ended (reaped or not), which only a crash leaves, goes at the
// device's next take() or release(). release(), run once root's record
// forgot the device, counts the file's generation up (each hold compares
// it with the one it took: told()), tells every holder with a signal it
// sends through a pidfd (SIGURG, which a process that set nothing up
// ignores), and waits until none holds the lock any more: a session told
// ends, closing the device, and only then lets go. held() says whether any
// session holds it now.
//
// Nothing here is counted against a user or root by the kernel beyond a
// process's own descriptors: no user's calls can use up what a detach, or
// another user's session, needs to learn of a detach.
//
// The files are opened close-on-exec, so no tool keeps them, and a worker
// closes what it inherited right after the fork (forgetInWorker()): no
// process of the user's holds one, or could keep a detach waiting. A hold
// keeps its folder open from take() on, so it lets go of the same files
// after its process entered mounts of its own (the NFS app's /run).
//
// Threads: a Hold belongs to one thread; the functions may run on any.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "Platform/FolderFd.h"
#include "Platform/UniqueFd.h"

namespace vc::DeviceHolds {

class Hold {
 public:
  // `rdev` held by this process, which is told of a detach from now on;
  // nothing when root's folder cannot be made or the lock not taken.
  static std::optional<Hold> take(dev_t rdev);
  Hold(Hold&& other) noexcept;
  Hold& operator=(Hold&& other) noexcept;
  ~Hold();
  // Readable once a detach told this process to let a device go.
  int notice() const;
  // Whether a detach forgot the device since the hold was taken.
  bool told() const;
  // The process that took the hold goes on as this one (the NFS app's
  // first process of its own PID namespace, where its pid reads 1), while
  // the one that named itself stays as long as it lives: this process
  // takes the name away when it lets go.
  void goesOnHere();
  // In a process that shares the hold and outlives the one that takes the
  // name away (the NFS app's window server, once the app is done with it):
  // the name goes now, whoever runs it.
  void forgetHolder();

 private:
  Hold() = default;
  void leave();
  UniqueFd lock_;
  FolderFd listed_;  // the folder naming the device's holders
  dev_t rdev_ = 0;
  uint64_t generation_ = 0;
  pid_t holder_ = -1;  // the process named in the list of holders
  pid_t leaver_ = -1;  // the process that takes that name away
};

bool held(dev_t rdev);
// Tells every holder of `rdev` to let it go and waits until none holds it,
// at most `limit`. False when one still does then (or root's folder cannot
// be made).
bool release(dev_t rdev, std::chrono::milliseconds limit);
// In a worker, right after the fork: nothing of the notices stays.
void forgetInWorker();

}  // namespace vc::DeviceHolds
