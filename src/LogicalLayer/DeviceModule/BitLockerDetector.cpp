/*
 * Builds the detector that answers no for each volume once, on the first None() call, and shares
 * it with later callers.
 */
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"

namespace {

class NoBitLockerDetector final : public BitLockerDetector {
 public:
  bool IsBitLockerVolume(const std::string&) override { return false; }
};

}  // namespace

std::shared_ptr<BitLockerDetector> BitLockerDetector::None() {
  static const std::shared_ptr<BitLockerDetector> none = std::make_shared<NoBitLockerDetector>();
  return none;
}
