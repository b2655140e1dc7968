// BitLockerInfo: usage reports of unlocking, locking and turning BitLocker
// off (page "BitLocker").
//
// An instance lives as long as one turn-off task (made by the task module
// through InfoCollectTaskReports): it keeps the volume, the two retry
// counters (which only rise, so three failed password checks report 1, 2
// and 3) and the start and end times. The class operations report single
// clicks and the unlock and lock results. Same sending contract and
// threading as CloneInfo.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "LogicalLayer/TaskModule/TaskUsageReports.h"

class BitLockerInfo : public BitLockerInfoSink {
 public:
  void setVolume(const std::string& volume) override;
  void addPasswordRetryTimes() override;
  void addRecoveryKeyRetryTimes() override;
  void sendCheckPasswordErrorInfo() override;
  void sendCheckRecoveryKeyErrorInfo() override;
  void sendConfirmTurnOnInfo(uint64_t startTime) override;
  void sendResultInfo(uint64_t endTime, bool success, const std::string& error) override;

  std::string volume() const;
  int32_t passwordRetryTimes() const;
  int32_t recoveryKeyRetryTimes() const;

  static void sendClickTurnOnButtonInfo(const std::string& volume);
  static void sendPopPasswordWindInfo();
  static void sendPopRecoveryKeyWindInfo();
  static void sendClickSwitchPowerOffInfo(bool on);
  static void sendClickUnlock(const std::string& volume);
  static void sendClickLock(const std::string& volume);
  static void sendResultUnlock(const std::string& volume, bool success, const std::string& filesystem,
                               const std::string& nfs, const std::string& msg);
  static void sendResultLock(const std::string& volume, bool success, const std::string& filesystem,
                             const std::string& nfs, const std::string& msg);

 private:
  mutable std::mutex m_;  // guards the fields below
  std::string volume_;
  int32_t passwordRetryTimes_ = 0;
  int32_t recoveryKeyRetryTimes_ = 0;
  uint64_t startTime_ = 0;
  uint64_t endTime_ = 0;
};
