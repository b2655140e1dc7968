// DiskEvents: tells the device monitor when the disks may have changed, so
// it rescans only then (on macOS the disk arbitration callbacks do this).
//
// Here the simulated machine keeps a change counter: the file "changes" in
// its folder holds a decimal number that rises by two with every change.
// macsim raises it by one just before it replaces machine.json and by one
// just after (an odd number: a change is under way, and a scan made now
// could see half of it); a write to an attached disk through the device
// nodes raises it by two when the writer closes the disk. watchMachine()
// watches that file with inotify and reads the number only when it was
// written; where no watch can be had it reads the number on every question.
//
// Threads: the questions may be asked from any thread (one answer per
// change, whoever asks); the counter may be raised from any thread or process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vc {

class DiskEvents {
 public:
  static constexpr const char* kCounterFile = "changes";
  // A change under way for longer than this no longer holds scans off: its
  // writer died between its two words.
  static constexpr std::chrono::milliseconds kLongestChange{2000};

  virtual ~DiskEvents() = default;

  // True when the disks may have changed since the previous call; the first
  // call answers true.
  virtual bool takeChanges() = 0;
  // True while a writer has begun a change and not ended it.
  virtual bool changeUnderWay() { return false; }
  // False for a source that cannot tell (always()): its "changed" says nothing
  // about whether a scan made meanwhile saw one state of the machine.
  virtual bool tellsChanges() const { return true; }

  // Watches the change counter of `machineFolder` (empty: Paths::macsimRoot()
  // as it is now). The folder need not hold a machine yet.
  static std::shared_ptr<DiskEvents> watchMachine(const std::string& machineFolder = {});
  // A source that cannot tell: every call answers true.
  static std::shared_ptr<DiskEvents> always();

  // Raise the change counter of `machineFolder` (empty: Paths::macsimRoot()):
  // announceChange for a whole change, beginChange and endChange around a
  // change that nobody may see half of (always both, in that order). False
  // when the counter file cannot be written. Safe against concurrent writers:
  // the file is locked while it is read and written.
  static bool announceChange(const std::string& machineFolder = {});
  static bool beginChange(const std::string& machineFolder = {});
  static bool endChange(const std::string& machineFolder = {});
  // The counter's value; 0 when there is none.
  static uint64_t counter(const std::string& machineFolder = {});
};

}  // namespace vc
