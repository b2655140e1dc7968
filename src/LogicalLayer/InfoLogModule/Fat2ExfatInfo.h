// Fat2ExfatInfo: usage reports of the FAT-to-exFAT conversion (page
// "ConvertToExFAT"). An instance lives as long as one conversion task (made
// by the task module through InfoCollectTaskReports) and keeps the volume and
// the start and end times. Same sending contract and threading as CloneInfo.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "LogicalLayer/TaskModule/TaskUsageReports.h"

class Fat2ExfatInfo : public Fat2ExfatInfoSink {
 public:
  void setTaskVolume(const std::string& volume) override;
  void sendResultConfirmConvert(uint64_t startTime) override;
  void sendResultInfo(uint64_t endTime, bool success, const std::string& error) override;
  std::string volume() const;

  static void sendClickConvertToExFAT(const std::string& volume);
  static void sendClickSwitchPowerOffInfo(bool on);

 private:
  mutable std::mutex m_;  // guards the fields below
  std::string volume_;
  uint64_t startTime_ = 0;
  uint64_t endTime_ = 0;
};
