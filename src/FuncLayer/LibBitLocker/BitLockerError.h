// Why the BitLocker engine could not open or serve a volume. The facade maps
// these onto its own error codes; the texts are for logs and command lines.
#pragma once

namespace bitlocker {

enum class BitLockerError {
  None = 0,
  NotBitLocker,           // no BitLocker boot sector (signature, end marker or volume GUID)
  ReadFailed,             // the volume could not be read
  DamagedMetadata,        // no copy of the metadata block passed its checks
  KeyNotAccepted,         // the metadata is sound but no key handed in opened it
  NoSuchProtector,        // the volume has no protector of the credential's kind
  KeyFileUnreadable,      // the startup-key file held no key
  UnsupportedSectorSize,  // sectors other than 512 or 4096 bytes
  UnsupportedMethod,      // an encryption method without a cipher, or key material that does not fit it
  DamagedEowInformation,  // the conversion (EOW) structures failed their checks
  EowInformationMissing,  // a paused conversion whose EOW information copies are both blank
  NotUnlocked,            // the volume's keys are not known yet
  NotHeld,                // a conversion ran without LockVolume
  NotConvertible,         // the volume's state or layout does not allow this conversion
  WriteFailed,            // the volume could not be written or flushed
  NotNtfs,                // turn-on: not a plain NTFS volume
  NoRoom,                 // turn-on: no free space for the BitLocker structures
  Mounted,                // the volume is still mounted
  // Turn-on of a volume whose NTFS bitmap may miss clusters files hold:
  VolumeNotClean,         // $Volume marked dirty
  WindowsNotShutDown,     // Windows hibernated it or left work in its journal
  VolumeNeedsCheck,       // its file records name clusters $Bitmap calls free
  PartitionedDisk,        // turn-on of a whole disk whose first sector could also be a partition table
};

const char* describe(BitLockerError error);

}  // namespace bitlocker
