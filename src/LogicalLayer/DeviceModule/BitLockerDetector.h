// BitLockerDetector: what the device model needs of the BitLocker engine:
// whether a volume is BitLocker-encrypted, and for the interface records the
// protector-ID text and the protector kinds of a BitLocker partition.
//
// The engine's facade supplies a detector that opens the volume and reads its
// BitLocker metadata; until then, and in tests, None() answers "not
// BitLocker" (no ID, no protectors). Implementations are called from scan
// threads and must be thread-safe; any failure to read the volume answers
// false, nothing or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BitLockerDetector {
 public:
  // Protector kinds of GetBitLockerProtectorType.
  static constexpr uint64_t kProtectorKeyFile = 0x2;
  static constexpr uint64_t kProtectorRecoveryPassword = 0x4;
  static constexpr uint64_t kProtectorPassword = 0x10;

  virtual ~BitLockerDetector() = default;
  // `devicePath`: "/dev/" followed by the volume's identifier.
  virtual bool IsBitLockerVolume(const std::string& devicePath) = 0;
  // `identifier`: the volume's identifier, without "/dev/".
  virtual std::optional<std::string> GetBitLockerVolumeID(const std::string& identifier) { return std::nullopt; }
  virtual uint64_t GetBitLockerProtectorType(const std::string& identifier) { return 0; }

  // A detector for which no volume is a BitLocker volume.
  static std::shared_ptr<BitLockerDetector> None();
};
