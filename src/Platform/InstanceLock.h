// InstanceLock: one running application per user.
//
// The lock is an advisory lock (flock) on the file "volcraft.instance" in the
// per-user folder of the distributed notification centre (mode 0700, owned
// by this user, checked like that centre checks it). The kernel drops the
// lock when the holder ends, however it ends, so a crashed instance never
// blocks the next start.
//
// The application takes the lock at start and keeps it for its whole run; a
// start that finds it taken brings the running instance forward instead
// (over the distributed centre) and ends. The loader only asks whether the
// lock is taken, so two loaders started at once can each start an
// application, but only one of those takes the lock.
//
// Threads: one owner; the static query may be called from any thread.
#pragma once

#include <string>

#include "Platform/UniqueFd.h"

namespace vc {

class InstanceLock {
 public:
  enum class State {
    Held,          // this object holds the lock
    Taken,         // another holder has it
    Unavailable,   // the folder or the file was refused: no guard is possible
  };

  static constexpr const char* kFileName = "volcraft.instance";

  // `folder` empty: the distributed centre's per-user folder.
  explicit InstanceLock(std::string folder = {});
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock without waiting. Held again when it already holds it.
  State acquire();
  bool held() const { return fd_.valid(); }
  void release() { fd_.reset(); }
  // The lock file's path; empty when the folder was refused.
  const std::string& path() const { return path_; }

  enum class Probe { Free, Taken, Unknown };
  // Whether another holder has the lock now; nothing is kept. Unknown when
  // the folder or the file was refused.
  static Probe probe(const std::string& folder = {});

 private:
  std::string path_;
  UniqueFd fd_;
};

}  // namespace vc
