// OsClone: the system clone engine. Copies the running system ("/") onto a
// whole target disk so that the copy can start the Mac:
//
//   erase      the target as APFS with one volume (the disk tool);
//   restore    the running system onto that volume, found by its identifier
//              on the target disk (the restore tool, with administrator
//              rights), after a pause of restoreDelay;
//   fix-ups    when the running system has a Cryptexes folder in its Preboot
//              volume: the target's Preboot volume (found by its role) is
//              mounted and the folder copied onto it; then the quarantine of
//              the target's applications is lifted where the running
//              system's own copy of the application carries none.
//
// Progress goes only through the task's CTaskProgress, as absolute values
// with the stage codes of Stage: 0 at start, 2..10 erasing, 10..50 and
// 50..90 in the restore's two passes, 90..100 in the fix-ups; a run ends with
// 100 or one code of Failure. Every tool runs with argv, never a shell line.
//
// Threads: startOSClone reports 0 and 2 and starts the run on a thread of
// the engine's own, then returns. stopOSClone may be called from any thread
// at any time: it ends the erase or restore process the engine started
// (their process group, nothing else), wakes every pause, waits for the run
// thread (unless called on it) and reports kCanceled; the first final value
// is the one the task keeps. bAbort is atomic. The progress engine and the
// environment's members are lent and must outlive the engine; the destructor
// stops a run that is under way (without a report) and waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibOsClone/OsCloneEnvironment.h"

class CTaskProgress;

class OsClone {
 public:
  // twk_TASKSTEPCODE_OSClONE
  enum Stage : uint32_t {
    kStageStart = 0x3004,
    kStageErase = 0x3005,
    kStageRestore = 0x3006,
    kStageRepair = 0x3007,
  };
  // Reported as absolute values (negative 32-bit numbers).
  enum Failure : uint32_t {
    kEraseFailed = 0xFEFBFFFB,          // the erase failed, or the restore could not be started
    kRestoreFailed = 0xFEFBFFF9,        // the restore ended with a non-zero status
    kNoPreboot = 0xFEFBFFF8,            // no volume with the Preboot role on the target
    kMountPrebootFailed = 0xFEFBFFF7,   // the target's Preboot volume did not mount
    kRepairFailed = 0xFEFBFFF6,         // copying the Cryptexes folder failed
    kCanceled = 0xFEFBFFF5,             // stopped
  };
  static constexpr char kTargetName[] = "TarnwickOsClone";
  static constexpr int kCopyTries = 10;

  explicit OsClone(OsCloneEnvironment env = {});
  ~OsClone();
  OsClone(const OsClone&) = delete;
  OsClone& operator=(const OsClone&) = delete;

  void initEnvironment(CTaskProgress* progress) { pTaskProgress_ = progress; }
  // `target`: the target whole disk as a device path (/dev/disk4). True: the
  // run has started; its outcome comes as progress. `whileRunning` is kept
  // by the run's thread until the run has ended (the task's count of work).
  bool startOSClone(const std::string& target, std::shared_ptr<void> whileRunning = nullptr);
  void stopOSClone();
  bool aborted() const { return bAbort_.load(); }

  // --- parts of the run, on the run's thread ---------------------------------
  // One chunk of the restore tool's output ("stop replicate", "PINF" lines).
  void parseRestoreOutput(const std::string& chunk);
  bool isNeedRepairPreboot() const;
  // The identifier of the volume with the Preboot role on `disk` (with or
  // without "/dev/"), or none.
  std::optional<std::string> findPrebootPath(const std::string& disk) const;
  // The mount point of the volume with the System role on `disk`, or none.
  std::optional<std::string> getTargetOsMountPoint(const std::string& disk) const;
  bool copyDirectoryAtPath(const std::string& from, const std::string& to);
  bool copyFileFunc(const std::string& from, const std::string& to);
  void repairAppQuarantine();

 private:
  void Run();
  bool EraseTarget();
  void HandleEraseOutput(const std::string& chunk);
  bool Restore();
  std::optional<std::string> RestoredVolume() const;
  std::map<std::string, std::vector<std::string>> VolumeRoles() const;
  void RepairPreboot();
  bool PrepareForRepairPreboot(std::string* cryptexes);
  int RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* output = nullptr) const;
  bool Pause(std::chrono::milliseconds duration);
  std::string SystemPath(const std::string& path) const;
  void Report(int32_t value, uint32_t code);

  const OsCloneEnvironment env_;
  CTaskProgress* pTaskProgress_ = nullptr;
  std::string targetDiskIdentifer_;  // "/dev/diskN"
  std::atomic<int32_t> nRestoreStep_{0};
  int32_t eraseValue_ = 4;           // the run's thread only
  // Set by the stop; also the cancel flag of the erase and the restore
  // processes, whose process groups it ends.
  std::atomic<bool> bAbort_{false};
  std::atomic<bool> silenced_{false};  // the engine is going: no more reports

  std::mutex lifeLock_;  // guards runThread_ and the pause's wake-up
  std::condition_variable wake_;
  std::thread runThread_;
};
