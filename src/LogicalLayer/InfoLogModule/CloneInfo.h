// CloneInfo: usage reports of the disk and system clone (page "Clone").
//
// An instance lives as long as one clone task: the task module makes it when
// the task is created (InfoCollectTaskReports) and feeds it; it keeps the
// chosen disks, the mode and the start and end times that later reports
// repeat. The class operations report single clicks. Every report leaves
// through TwkInfoLog and returns at once.
//
// Threads: the fields are guarded by one mutex, so the module and the
// interface may call from different threads; a report is built under it and
// sent after.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "LogicalLayer/TaskModule/TaskUsageReports.h"

class CloneInfo : public CloneInfoSink {
 public:
  void sendClickSelectSourceDiskInfo(const std::string& disk, bool isSystem) override;
  void sendClickSelectTargetDiskInfo(const std::string& disk) override;
  void setClone_mode(const std::string& mode) override;
  void sendClickStartCloneInfo(uint64_t startTime) override;
  // "error" is empty on success whatever `error` holds.
  void sendResultInfo(uint64_t endTime, bool success, const std::string& error) override;

  std::string click_SelectSourceDisk() const;
  bool isSystem() const;
  std::string click_SelectTargetDisk() const;
  std::string clone_mode() const;
  uint64_t startTime() const;
  uint64_t endTime() const;

  static void sendClickCloneButtonInfo(const std::string& disk);
  static void sendClickSwitchPowerOffInfo(bool on);

 private:
  mutable std::mutex m_;  // guards the fields below
  std::string source_;
  bool isSystem_ = false;
  std::string target_;
  std::string mode_;
  uint64_t startTime_ = 0;
  uint64_t endTime_ = 0;
};
