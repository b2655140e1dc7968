// TaskUsageReports: what TaskModule tells the usage statistics about the
// clone (types 0 and 1), FAT-to-exFAT (type 2) and BitLocker (type 6) tasks.
//
// One collector per task, made by CreateTask, keeps what a later report needs
// and sends its reports itself, fire and forget: no operation returns a
// result or fails towards the module. The base classes send nothing; the
// usage-report service supplies collectors that do (InfoCollectTaskReports).
//
// Threads: the module calls a collector on the thread that configures or
// starts the task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

class CloneInfoSink {
 public:
  virtual ~CloneInfoSink() = default;
  virtual void sendClickSelectSourceDiskInfo(const std::string& disk, bool isSystem) { (void)disk, (void)isSystem; }
  virtual void sendClickSelectTargetDiskInfo(const std::string& disk) { (void)disk; }
  // "as_source" or "smart".
  virtual void setClone_mode(const std::string& mode) { (void)mode; }
  // `startTime`: seconds since the Unix epoch.
  virtual void sendClickStartCloneInfo(uint64_t startTime) { (void)startTime; }
  // `endTime`: seconds since the Unix epoch.
  virtual void sendResultInfo(uint64_t endTime, bool success, const std::string& error) {
    (void)endTime, (void)success, (void)error;
  }
};

class Fat2ExfatInfoSink {
 public:
  virtual ~Fat2ExfatInfoSink() = default;
  virtual void setTaskVolume(const std::string& volume) { (void)volume; }
  virtual void sendResultConfirmConvert(uint64_t startTime) { (void)startTime; }
  virtual void sendResultInfo(uint64_t endTime, bool success, const std::string& error) {
    (void)endTime, (void)success, (void)error;
  }
};

class BitLockerInfoSink {
 public:
  virtual ~BitLockerInfoSink() = default;
  virtual void setVolume(const std::string& volume) { (void)volume; }
  virtual void addPasswordRetryTimes() {}
  virtual void addRecoveryKeyRetryTimes() {}
  virtual void sendCheckPasswordErrorInfo() {}
  virtual void sendCheckRecoveryKeyErrorInfo() {}
  virtual void sendConfirmTurnOnInfo(uint64_t startTime) { (void)startTime; }
  virtual void sendResultInfo(uint64_t endTime, bool success, const std::string& error) {
    (void)endTime, (void)success, (void)error;
  }
};

// Makes one collector per task; the base makes collectors that send nothing.
class TaskUsageReports {
 public:
  virtual ~TaskUsageReports() = default;
  virtual std::shared_ptr<CloneInfoSink> makeCloneInfo() { return std::make_shared<CloneInfoSink>(); }
  virtual std::shared_ptr<Fat2ExfatInfoSink> makeFat2ExfatInfo() { return std::make_shared<Fat2ExfatInfoSink>(); }
  virtual std::shared_ptr<BitLockerInfoSink> makeBitLockerInfo() { return std::make_shared<BitLockerInfoSink>(); }
};

// The collector of the current task: none, or the one of its type.
using TaskInfoCollector = std::variant<std::monostate, std::shared_ptr<CloneInfoSink>,
                                       std::shared_ptr<Fat2ExfatInfoSink>, std::shared_ptr<BitLockerInfoSink>>;
