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
    case BitLockerError::EowInformationMissing:
      return "the volume's conversion was paused, and both copies of its record of which blocks are encrypted are "
             "blank, so encrypted blocks cannot be told from plain ones";
    case BitLockerError::NotUnlocked:
      return "the volume is not unlocked";
    case BitLockerError::NotHeld:
      return "the volume is not held for conversion";
    case BitLockerError::NotConvertible:
      return "the volume cannot be converted in its present state";
    case BitLockerError::WriteFailed:
      return "the volume could not be written";
    case BitLockerError::NotNtfs:
      return "not a plain NTFS volume";
    case BitLockerError::NoRoom:
      return "no free space for the BitLocker structures";
    case BitLockerError::Mounted:
      return "the volume is mounted";
    // The free-space wipe's words for the same volumes.
    case BitLockerError::VolumeNotClean:
      return "This volume was not cleanly unmounted or needs a check, so its free space cannot be trusted and "
             "nothing was written. Repair it, or mount it and eject it cleanly, then try again";
    case BitLockerError::WindowsNotShutDown:
      return "Windows hibernated this volume or did not shut it down fully, so its free space cannot be trusted "
             "and nothing was written. Start Windows and shut it down fully, then try again";
    case BitLockerError::VolumeNeedsCheck:
      return "The files of this volume use clusters that its allocation map calls free, so its free space cannot "
             "be trusted and nothing was written. The volume needs a check: repair it with chkdsk on Windows or "
             "fsck on Linux, then try again";
    case BitLockerError::PartitionedDisk:
      return "the disk's first sector could also be a partition table, so the disk is not taken for one volume "
             "and nothing was written; turn BitLocker on for one of its partitions instead";
  }
  return "unknown error";
}

}  // namespace bitlocker
