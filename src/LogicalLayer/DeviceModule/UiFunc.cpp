#include "LogicalLayer/DeviceModule/UiFunc.h"

#include "FuncLayer/LibDevMan/TwkTextMatch.h"

UiFunc::UiFunc(std::shared_ptr<BitLockerDetector> detector)
    : m_detector(detector ? std::move(detector) : BitLockerDetector::None()) {}

const UiFunc& UiFunc::sharedInstance() {
  static const UiFunc instance;
  return instance;
}

bool UiFunc::HasMBR2GPT(const std::optional<std::string>& partitionMap) const {
  return TwkTextMatch::Contains(partitionMap, "FDisk");
}

bool UiFunc::HasTurnOff(const std::string& devicePath) const { return m_detector->IsBitLockerVolume(devicePath); }

bool UiFunc::HasNTFSWrite(const std::optional<std::string>& filesystemName) const {
  return TwkTextMatch::Contains(filesystemName, "NTFS");
}
