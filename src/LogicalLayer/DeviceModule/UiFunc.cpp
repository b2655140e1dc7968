#include "LogicalLayer/DeviceModule/UiFunc.h"

#include "LogicalLayer/DeviceModule/TextMatch.h"

UiFunc::UiFunc(std::shared_ptr<BitLockerDetector> detector)
    : m_detector(detector ? std::move(detector) : BitLockerDetector::None()) {}

const UiFunc& UiFunc::sharedInstance() {
  static const UiFunc instance;
  return instance;
}

bool UiFunc::HasMBR2GPT(const std::optional<std::string>& partitionMap) const {
  return TextMatch::Contains(partitionMap, "FDisk");
}

bool UiFunc::HasTurnOff(const std::string& devicePath) const { return m_detector->IsBitLockerVolume(devicePath); }

bool UiFunc::HasNTFSWrite(const std::optional<std::string>& filesystemName) const {
  return TextMatch::Contains(filesystemName, "NTFS");
}
