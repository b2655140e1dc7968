// DiskParse: what a whole disk starts with.
//
// GetPartitionType reads blocks 0, 1 and the last block of the device (in its
// own block size) and answers:
//   0 unreadable, or no boot signature in block 0
//   1 protective MBR without a GPT header, block 0 starting with 0xEB
//   2 MBR partition table
//   3 GPT ("EFI PART" in block 1 or the last block)
//   5 exFAT, 6 FAT, 7 NTFS volume on the whole disk
// A sector 0 that holds a valid partition table (vc::MbrTableRule) is a
// table, whatever maker's name stands at its offsets 3..10: a disk
// partitioned after it held one volume may keep that volume's boot sector.
// The device is left open for reading. One thread at a time per device.
#pragma once

class CDiskIO;

class DiskParse {
 public:
  // The answers of GetPartitionType.
  static constexpr int kUnknown = 0;
  static constexpr int kProtectiveNoGpt = 1;
  static constexpr int kMbr = 2;
  static constexpr int kGpt = 3;
  static constexpr int kExFat = 5;
  static constexpr int kFat = 6;
  static constexpr int kNtfs = 7;

  static int GetPartitionType(CDiskIO* pDiskIo);
};
