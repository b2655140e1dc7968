// BitLockerDetector: what the feature lists need of the BitLocker engine:
// whether a volume is BitLocker-encrypted.
//
// The engine's facade supplies a detector that opens the volume and reads its
// BitLocker status; until then, and in tests, None() answers "not BitLocker".
// Implementations are called from scan threads and must be thread-safe; any
// failure to read the volume answers false.
#pragma once

#include <memory>
#include <string>

class BitLockerDetector {
 public:
  virtual ~BitLockerDetector() = default;
  // `devicePath`: "/dev/" followed by the volume's identifier.
  virtual bool IsBitLockerVolume(const std::string& devicePath) = 0;

  // A detector for which no volume is a BitLocker volume.
  static std::shared_ptr<BitLockerDetector> None();
};
