// MonitorSession: what root's monitor (RootSide) serves in one session, the
// run of one call. Root takes what that run needs from the call as it
// received it, before the drop (never from the worker), and serves those
// requests each in its turn: a request beyond them is refused, and a refused
// request ends the session. Whoever speaks on the channel (the worker, a
// child of it that kept the channel, while the worker is stopped) gets no
// more. The session also has one deadline (kTime), past which nothing is
// served, whatever is under way.
//
// What each request kind may have in a session:
// - record-package: only in an installer call, once for each package it
//   names a digest for (-pkgDigest) and installs: the package -pkg names, or
//   each component of a distribution (.dist). A copy must have the digest
//   of a package not yet recorded; a recorded copy uses up every package
//   named with one of its digests, so the same bytes are never recorded twice.
// - forget: only in macsim's own attach and detach (commands an
//   administrator runs), once.
// - device: the verbs the call's tool uses. Every call may look at a disk
//   (read-table, probe: a tool that loads the machine probes a changed disk
//   again); the disk tools (diskutil, asr, createinstallmedia) may change a
//   table (write-table, set-type, delete); createinstallmedia alone may make
//   folders and copy files into a FAT volume. Root cannot know before the run
//   how often a tool looks at a table or how many files an application
//   holds, so each group has a number per session (kLooks, kTableChanges,
//   kCopies), and the files copied onto a device hold no more bytes in all
//   than the device does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/DeviceCommand.h"

namespace macsim {

class MonitorSession {
 public:
  using Clock = std::chrono::steady_clock;

  // More than twice the longest limit Volcraft gives a run it raises
  // (media creation, 90 minutes); a test may set it shorter
  // (RootState::testLimit "session").
  static constexpr std::chrono::hours kTime{4};
  // A run looks at a disk's table and each of its volumes a few times
  // (an erase: 1 table and 2 volumes), and changes a table once or twice;
  // a look at a full GPT is 129 tool runs.
  static constexpr int kLooks = 256;
  static constexpr int kTableChanges = 16;
  // An installer application's folders and files: a few thousand.
  static constexpr int kCopies = 8192;

  // The session of the call `tool` `args` (macsim's own commands: "macsim"
  // and the command), starting now.
  static MonitorSession forCall(const std::string& tool, const std::vector<std::string>& args);

  Clock::time_point deadline() const { return deadline_; }
  bool over() const { return Clock::now() >= deadline_; }

  // Each takes the request's turn and returns "", or says why the session
  // has no turn left for it.
  //
  // record-package: the digests a package handed over now may have (label
  // -> hex), none when no package is left to record.
  std::map<std::string, std::string> packagesLeft() const;
  // A package whose digests (one per kind root took) are `digests` was
  // recorded: every package named with one of them had its turn.
  void recorded(const std::vector<std::string>& digests);
  std::string forget();
  // `inputBytes`: the size of the file a copy-file takes; `deviceBytes`:
  // the size of the device it lands on.
  std::string device(const DeviceCommand& command, uint64_t inputBytes, uint64_t deviceBytes);

 private:
  MonitorSession() = default;

  Clock::time_point deadline_;
  std::map<std::string, std::string> packages_;  // label -> named digest, not yet recorded
  bool tableChanges_ = false, copies_ = false;
  int forgetsLeft_ = 0, looksLeft_ = kLooks, tableChangesLeft_ = kTableChanges, copiesLeft_ = kCopies;
  uint64_t copiedBytes_ = 0;
};

}  // namespace macsim
