// The device model's BitLocker questions answered by the engine's facade.
#include "FuncLayer/LibBitLocker/BitLockerOperation.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"

namespace {

class EngineBitLockerDetector final : public BitLockerDetector {
 public:
  bool IsBitLockerVolume(const std::string& devicePath) override {
    int64_t code = 0;
    return bitlocker::BitLockerOperation::isBitLockerVolume(devicePath, &code);
  }
  std::optional<std::string> GetBitLockerVolumeID(const std::string& identifier) override {
    int64_t code = 0;
    auto text = bitlocker::BitLockerOperation::getBitLockerVolumeID(identifier, &code);
    if (text && text->empty()) return std::nullopt;
    return text;
  }
  uint64_t GetBitLockerProtectorType(const std::string& identifier) override {
    return bitlocker::BitLockerOperation::getBitLockerProtectorType(identifier);
  }
};

}  // namespace

std::shared_ptr<BitLockerDetector> BitLockerDetector::Engine() {
  static const std::shared_ptr<BitLockerDetector> engine = std::make_shared<EngineBitLockerDetector>();
  return engine;
}
