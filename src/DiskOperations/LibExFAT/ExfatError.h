// ExFAT_ERROR: the result of every step of the converter. The first non-zero
// result travels up unchanged; the task turns it into its own error code.
#pragma once

enum ExFAT_ERROR : int {
  EXFAT_SUCCESS = 0,
  EXFAT_NO_SPACE = 1,           // not enough free space on the partition
  EXFAT_READ_ERROR = 2,
  EXFAT_WRITE_ERROR = 3,
  EXFAT_CANCELLED = 4,
  EXFAT_FS_CHECK_ERROR = 5,     // not a usable FAT32 volume (damaged, or a layout not handled)
  EXFAT_ENCRYPTED = 6,
  EXFAT_PARTITION_TOO_SMALL = 7,
  EXFAT_OUT_OF_MEMORY = 8,
  EXFAT_UNEXPECTED = 9,
  EXFAT_DUPLICATE_NAME = 10,    // two names of one directory equal after upper-casing
  EXFAT_PARTITIONED_DISK = 11,  // a whole disk asked for, but block 0 may also hold a partition table
};
