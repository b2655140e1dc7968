// BitLockerDetector: what the device model needs of the BitLocker engine:
// whether a volume is BitLocker-encrypted, and for such a volume its
// protector ID and the kinds of its protectors.
//
// The engine's facade supplies a detector that opens the volume and reads its
// BitLocker metadata; until then, and in tests, None() answers "not
// BitLocker" (false, no ID, no protectors), and so do the defaults of the two
// protector queries. Implementations are called from scan threads and must be
// thread-safe; any failure to read the volume answers false, nothing or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BitLockerDetector {
 public:
  // Bits of GetBitLockerProtectorType.
  static constexpr uint64_t kKeyFileProtector = 0x2;
  static constexpr uint64_t kRecoveryPasswordProtector = 0x4;
  static constexpr uint64_t kPasswordProtector = 0x10;

  virtual ~BitLockerDetector() = default;
  // `devicePath`: "/dev/" followed by the volume's identifier.
  virtual bool IsBitLockerVolume(const std::string& devicePath) = 0;
  // `identifier`: the volume's identifier without "/dev/". The protector-ID
  // text, or nothing when the volume cannot be opened or yields none.
  virtual std::optional<std::string> GetBitLockerVolumeID(const std::string& identifier) { return std::nullopt; }
  // The protector kinds of the volume as bits, 0 when it cannot be opened.
  virtual uint64_t GetBitLockerProtectorType(const std::string& identifier) { return 0; }

  // A detector for which no volume is a BitLocker volume.
  static std::shared_ptr<BitLockerDetector> None();
  // The engine's own: opens each volume read-only and reads its metadata.
  static std::shared_ptr<BitLockerDetector> Engine();
};
