// QMX::Partition: one partition of a loaded table.
//
// Sectors are 512 bytes counted from the start of the disk, carried as 64-bit
// values so that partitions beyond 2 TiB keep their place. A partition is
// owned by its table and stays valid as long as the table lives.
#pragma once

#include <cstdint>

namespace QMX {

// The MBR partition-type byte. GPT partitions report None.
enum class PartitionType : uint8_t {
  None = 0x00,
  ExFat = 0x07,  // also NTFS; what the FAT-to-exFAT conversion sets
};

class Partition {
 public:
  virtual ~Partition() = default;

  virtual uint64_t GetFirstLBA() const = 0;
  virtual uint64_t GetLengthLBA() const = 0;
  virtual PartitionType GetType() const = 0;
  // The base keeps no type on disk: nothing to do, true.
  virtual bool SetType(PartitionType type) { return true; }
  // The number of the partition in its device name (the M of diskNsM):
  // GPT entry index + 1; MBR primary slot 1..4, logical partitions from 5 in
  // chain order.
  virtual uint32_t GetSlot() const = 0;
};

}  // namespace QMX
