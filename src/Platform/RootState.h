// RootState: the folders where root keeps what it trusts about a user,
// outside every folder of that user: "records" (attached host devices,
// installed application digests) under /var/lib/volcraft/<uid>, and
// "running" state (the NFS app's logs and share files) under
// /run/volcraft/<uid>, and root's own running state beside those folders. Root makes them (mode 0700) and reaches them only
// through descriptors; one that is not root's own with that mode is refused.
//
// Tests point both at a folder of their own with $VOLCRAFT_ROOT_STATE
// ("<dir>/lib", "<dir>/run"); the setting is taken only when it names a
// folder that root owns and nobody else may enter, so nobody but root can
// choose it.
//
// pause(): a test-only pause point between a check and its use. It waits
// only while "<pauses>/<name>" exists (a file only root can make), after
// making "<name>.reached" beside it. The pauses' folder is
// $VOLCRAFT_TEST_PAUSES (taken only when it is root's alone, as above), so
// that a test can hold root's programs while their state is where
// production keeps it, else "<state>/pause".
//
// DroppedPause: the same in a child that drops from root to a user, where
// it stops once dropped. Made as root before the fork, it holds the point's
// file open and "<name>.reached" open for writing; wait(), in the child
// after the drop (with no rights in root's folders), writes the child's pid
// there and waits until the point's file has no name left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FolderFd.h"
#include "Platform/UniqueFd.h"

namespace vc::RootState {

inline constexpr char kTestVariable[] = "VOLCRAFT_ROOT_STATE";
inline constexpr char kPauseVariable[] = "VOLCRAFT_TEST_PAUSES";
inline constexpr char kLib[] = "/var/lib/volcraft";
inline constexpr char kRun[] = "/run/volcraft";

// The folder for `uid`, made when missing; nothing unless this process is
// root and every folder on the way from the base is root's, mode 0700.
FolderFd records(uid_t uid);
FolderFd running(uid_t uid);
// Root's own "<run>/devices": what its sessions hold of the host devices,
// whichever user they serve (DeviceHolds).
FolderFd devices();
// The users root keeps records for (a folder of theirs in "records").
std::vector<uid_t> recordOwners();
// Their paths (for messages, tests and benches that read the logs).
std::string recordsPath(uid_t uid);
std::string runningPath(uid_t uid);

// The test setting when it is sound ("" otherwise): kept across a clean
// environment by the root side.
std::string testSetting();
// The folder of the test's pause points when sound, "" otherwise.
std::string pauseFolder();
// The test's settings that are sound, as "NAME=value", for a root program
// that starts from a clean environment.
std::vector<std::string> testEnvironment();
// Puts such settings (testEnvironment()'s, taken before the environment
// was cleared) back into this process's environment.
void keepTestEnvironment(const std::vector<std::string>& settings);

void pause(const char* name);

// A test's own limit `name`, in whole seconds: the number in
// "<state>/limit-<name>" (a file of root's); nothing without one.
std::optional<std::chrono::seconds> testLimit(const char* name);

class DroppedPause {
 public:
  // Not armed when `name` is null or the point is not set.
  explicit DroppedPause(const char* name);
  DroppedPause(DroppedPause&&) = default;
  DroppedPause& operator=(DroppedPause&&) = default;
  void wait() const;
  // The descriptors it holds (none unless armed).
  std::vector<int> descriptors() const;

 private:
  UniqueFd point_, reached_;
};

}  // namespace vc::RootState
