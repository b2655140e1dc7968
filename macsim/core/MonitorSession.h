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
// - attached: only in macsim's own attach of a host device (a command an
//   administrator runs), once: the disk the device became.
// - device: the verbs the call's tool uses. Every call may look at a disk
//   (read-table, probe: a tool that loads the machine probes a changed disk
//   again); the disk tools (diskutil, asr, createinstallmedia) may change a
//   table (write-table, set-type, delete); createinstallmedia alone may make
//   folders and copy files into a FAT volume. Root cannot know before the run
//   how often a tool looks at a table or how many files an application
//   holds, so each group has a number per session (kLooks, kTableChanges,
//   kCopies requests holding at most kEntries files and folders), and the
//   files copied onto a device hold no more bytes in all than the device does.
// - read, write, zero: a range of a device's bytes, the worker's only way
//   to them (it holds no descriptor of a device). Every call may read, the
//   disk tools alone write; each range lies within the device, a read or
//   write carries at most MonitorChannel::kIoBytes, and a session reads, and
//   writes, at most kIoRounds times the device's size and kIoSlack more.
// - flush: a writer's, once it wrote, before it says done: the disk tools
//   alone, at most kFlushes times a session.
// - claim: a disk tool's, for what it will write, before its first write
//   (a write claims its own bytes too, OpenedDevices::claim): the disk
//   tools alone, at most kClaims times a session.
//
// Root's processor time (its monitor's own, looks at a volume included, its
// finished tools', and the raised process's that carries the worker's
// frames, as the clock given tells it) follows what the session counted:
// kCpuBase, then for each request served its share (a tool run kCpuPerTool, a range
// kCpuPerRange, a package's reading kCpuPerTool), kCpuPerEntry for each file
// or folder it makes (mtools spends most on a folder of many like names)
// and kCpuPerMiB for every MiB root reads or writes for it. A request that
// would find none of it left is refused. The tools are held to kCpuBase and
// the shares of the tool runs: a tool runs only with a whole second of that
// left, and is held to what is left, rounded up to a whole second
// (toolCpuLimit(), asked once, just before the start), so cheap requests buy
// no tool its time and no tool runs without a limit.
//
// Every turn is taken, and its share counted, by the cheap checks alone
// (the call's kind, the counts, the caps, the time left), before root looks
// at any byte of the user's for the request: a request the session refuses
// costs root no walk of a volume.
//
// Threads: one, the monitor's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/DeviceCommand.h"

namespace macsim {

class MonitorSession {
 public:
  using Clock = std::chrono::steady_clock;
  // Processor time this process and its finished children have used (a
  // test may have some counted as spent: RootState::testLimit "cpu-spent").
  struct Cpu {
    std::chrono::microseconds self{0}, children{0};
  };
  using CpuClock = std::function<Cpu()>;

  // More than twice the longest limit Volcraft gives a run it raises
  // (media creation, 90 minutes); a test may set it shorter
  // (RootState::testLimit "session").
  static constexpr std::chrono::hours kTime{4};
  // A run looks at a disk's table and each of its volumes a few times
  // (an erase: 1 table and 2 volumes), and changes a table once or twice;
  // a look at a full GPT is 129 tool runs.
  static constexpr int kLooks = 256;
  static constexpr int kTableChanges = 16;
  // An installer application's folders and files: a few thousand at most,
  // made a few hundred at a time; twice the largest seen is allowed.
  static constexpr int kCopies = 8192;
  static constexpr int kEntries = 16384;
  // An erase writes a volume once; asr restores one; a rename reads one.
  static constexpr uint64_t kIoRounds = 4;
  static constexpr uint64_t kIoSlack = uint64_t{64} << 20;
  // A writer flushes once for each thing it wrote (a table, a file system,
  // a copy): a layout of 128 partitions flushes 129 times.
  static constexpr int kFlushes = 256;
  // A tool claims the volume or disk it writes once, a table change the disk too.
  static constexpr int kClaims = 16;
  // Honest runs use a tenth of these or less; a test may set kCpuBase
  // (RootState::testLimit "cpu").
  static constexpr std::chrono::milliseconds kCpuBase{10000};
  static constexpr std::chrono::milliseconds kCpuPerTool{500};
  static constexpr std::chrono::milliseconds kCpuPerRange{2};
  static constexpr std::chrono::milliseconds kCpuPerEntry{50};
  static constexpr std::chrono::milliseconds kCpuPerMiB{40};

  // An administrator's session on a user's machine (macsim's own commands,
  // attach, detach, init, show, refresh, smart, and any tool run there)
  // ends within this, whatever the machine's owner does (a test may set it
  // shorter too): no command of the administrator's waits on a user.
  static constexpr std::chrono::seconds kAdministratorTime{15};

  // How long the session of `tool` `args` may last; `administrators`: run
  // by an administrator, not raised for the user.
  static Clock::duration timeFor(const std::string& tool, const std::vector<std::string>& args, bool administrators);
  // The session of the call `tool` `args` (macsim's own commands: "macsim"
  // and the command), starting now and ending at `deadline`; `cpu` tells
  // root's processor time.
  static MonitorSession forCall(const std::string& tool, const std::vector<std::string>& args, Clock::time_point deadline,
                                CpuClock cpu = &processCpu);
  static Cpu processCpu();

  Clock::time_point deadline() const { return deadline_; }
  bool over() const { return Clock::now() >= deadline_; }
  // What is left of the session's time, for one step of it (at least 1 ms).
  std::chrono::milliseconds left() const;
  // What is left of root's processor time for the session (none: <= 0),
  // and of what its tools may use.
  std::chrono::microseconds cpuLeft() const;
  std::chrono::microseconds toolCpuLeft() const;
  // The processor limit of a tool starting now: what is left for the
  // tools, rounded up to whole seconds; nothing when less than a second is.
  std::optional<std::chrono::seconds> toolCpuLimit() const;

  // Each takes the request's turn and returns "", or says why the session
  // has no turn left for it.
  //
  // record-package: the digests a package handed over now may have (label
  // -> hex), none when no package is left to record.
  std::map<std::string, std::string> packagesLeft() const;
  // Reading a package of `bytes`.
  std::string readPackage(uint64_t bytes);
  // A package whose digests (one per kind root took) are `digests` was
  // recorded: every package named with one of them had its turn.
  void recorded(const std::vector<std::string>& digests);
  std::string attached();
  // `inputBytes`: the size of the file a copy takes; `deviceBytes`: the
  // size of the device it lands on; `entries`: the folders it makes (its
  // targets). Staged files are counted once known (staged()).
  std::string device(const DeviceCommand& command, uint64_t inputBytes, uint64_t deviceBytes, uint64_t entries = 0);
  // The files of a copy-files request whose turn device() gave: `files` more.
  std::string staged(uint64_t files);
  enum class Range { Read, Write, Zero };
  std::string range(Range kind, uint64_t bytes, uint64_t deviceBytes);
  std::string flush();
  std::string claim();

 private:
  MonitorSession() = default;
  std::string copies(const std::string& verb, uint64_t inputBytes, uint64_t deviceBytes, uint64_t entries);
  std::string takeEntries(const std::string& verb, uint64_t entries);
  // Adds `share` and `bytes`' worth to the session's processor time (and
  // to its tools', for a tool run); why none is left for the request, or "".
  std::string grant(const std::string& verb, std::chrono::microseconds share, uint64_t bytes, bool tool);

  Clock::time_point deadline_;
  CpuClock cpu_ = &processCpu;
  Cpu cpuAtStart_;
  std::chrono::microseconds budget_{0}, toolBudget_{0};
  std::map<std::string, std::string> packages_;  // label -> named digest, not yet recorded
  bool tableChanges_ = false, copies_ = false;
  int attachedLeft_ = 0, looksLeft_ = kLooks, tableChangesLeft_ = kTableChanges, copiesLeft_ = kCopies,
      flushesLeft_ = kFlushes, claimsLeft_ = kClaims;
  uint64_t entries_ = 0, copiedBytes_ = 0, readBytes_ = 0, writtenBytes_ = 0;
};

}  // namespace macsim
