#include "FuncLayer/LibBitLocker/BitLockerError.h"

namespace bitlocker {

const char* describe(BitLockerError error) {
  switch (error) {
    case BitLockerError::None:
      return "no error";
    case BitLockerError::NotBitLocker:
      return "not a BitLocker volume";
    case BitLockerError::ReadFailed:
      return "the volume could not be read";
    case BitLockerError::DamagedMetadata:
      return "the BitLocker metadata is damaged";
    case BitLockerError::KeyNotAccepted:
      return "the credential does not unlock this volume";
    case BitLockerError::NoSuchProtector:
      return "the volume has no protector of this kind";
    case BitLockerError::KeyFileUnreadable:
      return "the startup-key file holds no key";
    case BitLockerError::UnsupportedSectorSize:
      return "the volume's sector size is not supported";
    case BitLockerError::UnsupportedMethod:
      return "the volume's encryption method is not supported";
    case BitLockerError::DamagedEowInformation:
      return "the BitLocker conversion information is damaged";
    case BitLockerError::NotUnlocked:
      return "the volume is not unlocked";
  }
  return "unknown error";
}

}  // namespace bitlocker
