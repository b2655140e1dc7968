// Fat2ExfatEntry: one FAT directory entry as an exFAT entry set.
//
// Built from a short entry and its long name (or the short name shown in the
// case its flags ask for): name, attributes (read-only, hidden, system,
// directory, archive), the three time stamps and 10 ms of creation as Linux
// reads them (FatTimes; a creation date of 0, never recorded, takes the
// write stamp, an access date of 0 the write date), size and first
// cluster. A root label becomes the 32-byte label entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DiskOperations/LibExFAT/ConversionEntry.h"
#include "DiskOperations/LibFAT2ExFAT/FatDirEntry.h"

class FatFS;

class Fat2ExfatEntry : public ConversionEntry {
 public:
  explicit Fat2ExfatEntry(FatFS* fs) : m_fs(fs) {}

  void Clear() override;
  std::u16string GetName() const override { return m_name; }
  // The runs of the file's clusters within its length.
  std::vector<BitmapMark<uint64_t>> GetDataRun() override;
  int UpdateSubDirSize() override;

  void SetName(std::u16string name) { m_name = std::move(name); }
  // Builds the File, Stream Extension and File Name entries for the name.
  void Reset();
  void FillFileAttribute(const FatDirEntry* entry);
  void FillLabel(const uint8_t name[11]);
  uint32_t SourceFirstCluster() const { return m_sourceCluster; }
  uint64_t FileSize() const { return m_size; }
  bool IsEncrypted() const { return m_encrypted; }

  static uint32_t Timestamp(uint16_t date, uint16_t time) { return uint32_t{date} << 16 | time; }

 private:
  std::u16string m_name;
  FatFS* m_fs;
  bool m_encrypted = false;
  uint32_t m_sourceCluster = 0;
  uint64_t m_size = 0;
};
