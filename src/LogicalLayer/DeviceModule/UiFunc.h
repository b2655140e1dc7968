// UiFunc: the rules that decide which feature rows a disk or volume offers.
//
// Feature IDs are shared with the interface, which shows one row per ID in the
// order of the list. The model produces 1 or 2, 5, 7, 8, 9, 10 and 11, never
// 3, 4 or 6.
//
// The BitLocker test is a capability passed in; sharedInstance() uses
// BitLockerDetector::None() until the BitLocker engine provides its detector.
// Const operations; callable from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LogicalLayer/DeviceModule/BitLockerDetector.h"

enum DeviceFeatureId : int32_t {
  kFeatureSystemClone = 1,
  kFeatureDiskClone = 2,
  kFeatureDiskWiper = 3,
  kFeatureSpeedTest = 4,
  kFeatureDiskHealth = 5,
  kFeatureBitLockerUnlock = 6,
  kFeatureBitLockerTurnOff = 7,
  kFeatureMbrToGpt = 8,
  kFeatureFatToExFat = 9,
  kFeatureResize = 10,
  kFeatureNtfsWrite = 11,
};

class UiFunc {
 public:
  // `detector` null: BitLockerDetector::None().
  explicit UiFunc(std::shared_ptr<BitLockerDetector> detector = nullptr);
  static const UiFunc& sharedInstance();

  bool HasOsClone(bool holdsRunningSystem) const { return holdsRunningSystem; }
  // An MBR map: the text contains "FDisk", case-sensitive.
  bool HasMBR2GPT(const std::optional<std::string>& partitionMap) const;
  // Asks the BitLocker detector about "/dev/<identifier>".
  bool HasTurnOff(const std::string& devicePath) const;
  bool HasFat2ExFat(bool isFat32) const { return isFat32; }
  // The file-system name contains "NTFS", case-sensitive.
  bool HasNTFSWrite(const std::optional<std::string>& filesystemName) const;

 private:
  std::shared_ptr<BitLockerDetector> m_detector;
};
