// QMX::GptPartitionTable: the GUID partition table of a disk.
//
// Sectors are the device's own (DiskDevice::Sectors::DeviceBlocks: 512 or
// 4096 bytes and more; a header fills the first 92 bytes of its sector).
//
// Load accepts a header only when its signature, CRC, own sector, entry size
// (128 x 2^n up to 4096 bytes), entry count and the places of its entry array
// and usable area all fit inside the disk, and its entry array passes its
// CRC. When the main header (sector 1) or its array fails, the backup header
// it names is tried the same way, then one in the disk's last sector; after
// such a fallback GetMainHeader shows the backup header. Used entries become partitions once per Load, sorted by
// first sector; entries outside the usable area are not partitions, but a
// system may still read one (the kernel lists any inside the disk), so such
// a used entry marks the list incomplete.
//
// The write side (CreateHeader, CreatePartitionEntries, SetProtectiveMbr,
// Save, in that order) builds a fresh GPT for the whole disk on a table that
// was not loaded. One thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "FuncLayer/LibPartitionTable/GptOnDisk.h"
#include "FuncLayer/LibPartitionTable/MbrHeader.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"

namespace QMX {

class GptPartitionTable : public PartitionTable {
 public:
  static constexpr uint32_t kMaxEntryArrayBytes = 4u << 20;
  static constexpr uint32_t kCreatedEntries = 128;

  explicit GptPartitionTable(DiskDevice* device);

  bool Load() override;
  uint64_t GetPartitionCount() const override { return validPartitions_.size(); }
  Partition* GetPartition(int index) override;
  bool IsIncomplete() const override { return droppedEntries_; }
  // After a Load from sector 1: the backup header that the main header names
  // lies in the disk's last sector, passes the same checks, names sector 1
  // back and holds the same entry array, usable area and disk GUID. False
  // otherwise; after a read that failed LastError() says so (kind Read),
  // which tells it from a backup that is absent or does not match.
  bool BackupMatches();
  uint64_t GetFirstUsableLBA() const { return mainHeader_ ? mainHeader_->firstUsableLBA : 0; }
  uint64_t GetLastUsableLBA() const { return mainHeader_ ? mainHeader_->lastUsableLBA : 0; }
  // Zero-filled before a Load or CreateHeader.
  const GPTHeader& GetMainHeader() const;

  // Both headers for the whole disk: arrays of 128 entries at sector 2 and
  // just before the backup header in the last sector. False on a disk too
  // small for them or without a sector size.
  bool CreateHeader();
  // Entries from MBR-style partitions (type byte mapped through
  // Mbr2GptTypeMap, unknown types as Apple HFS/HFS+), random unique GUIDs,
  // and every CRC. False after a Load, before CreateHeader, for more than 128
  // partitions or for one outside the usable area.
  bool CreatePartitionEntries(const std::vector<std::unique_ptr<Partition>>& partitions);
  void SetProtectiveMbr(const MbrHeader& mbr);
  // Writes both arrays, both headers, then the protective MBR, and flushes
  // them to the device; false when any of it failed. No rollback.
  // False when the device's sectors are no longer those CreateHeader saw.
  bool Save();

 private:
  bool loadTable();
  uint64_t arraySectors(const GPTHeader& h) const;
  bool headerFits(const GPTHeader& h, uint64_t sector, uint64_t totalSectors) const;
  GPTHeader readHeader(uint64_t sector, const char* where, const char* text);
  // The header's entry array when the header fits the disk and the array
  // passes its CRC.
  std::optional<std::vector<uint8_t>> acceptedEntries(const GPTHeader& h, uint64_t sector,
                                                      uint64_t totalSectors);
  void buildPartitions(const GPTHeader& h, uint64_t totalSectors);
  bool fillEntry(GptPartitionEntry& entry, const Partition& p) const;
  void finishCrcs();

  DiskDevice* device_;
  std::unique_ptr<GPTHeader> mainHeader_;
  std::unique_ptr<GPTHeader> backupHeader_;
  std::unique_ptr<MbrHeader> protectiveMbr_;
  std::vector<uint8_t> partitionEntries_;  // numEntries x entrySize bytes
  std::vector<std::unique_ptr<Partition>> validPartitions_;
  bool loaded_ = false;
  bool readOk_ = false;  // the last Load succeeded
  bool droppedEntries_ = false;  // a used entry the last Load did not list
  uint32_t sectorSize_ = 0;  // of the device, from Load or CreateHeader
};

}  // namespace QMX
