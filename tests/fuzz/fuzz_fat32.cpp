// Feeds arbitrary bytes to the FAT-to-exFAT converter's FAT32 reader as the
// start of a volume: boot sector, FAT scan, the tree check and, when the
// check passes, the walk the converter makes.
//
// The rest of a fixed-size disk reads as zeros, so short inputs describe
// whole volumes; the first byte picks 512- or 4096-byte device blocks and
// the FAT read as the one in use. After
// a passed check the walk must hand out exactly the entries the check
// counted, and every file's data must lie in the volume's data area.
#include <cstdint>
#include <cstring>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/DiskHandle.h"
#include "DiskOperations/Common/PartitionDevice.h"
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"
#include "DiskOperations/LibFAT2ExFAT/FatFS.h"

namespace {

constexpr uint64_t kDiskBytes = 4u << 20;

// The input, then zeros; never written.
class MemoryDisk : public DiskHandle {
 public:
  MemoryDisk(const uint8_t* data, size_t size, uint32_t block) : data_(data), size_(size), block_(block) {}
  uint32_t BlockSize() override { return block_; }
  uint64_t BlockCount() override { return kDiskBytes / block_; }
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override {
    if (block > BlockCount() || length > kDiskBytes - block * block_) return -1;
    const uint64_t at = block * block_;
    std::memset(buffer, 0, length);
    if (at < size_) std::memcpy(buffer, data_ + at, std::min<uint64_t>(length, size_ - at));
    return static_cast<int64_t>(length);
  }
  int64_t WriteAt(uint64_t, const void*, uint64_t) override { __builtin_trap(); }
  int Sync() override { return 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  uint32_t block_;
};

void walk(FatFS& fat, const TreeFacts& facts, uint64_t totalSectors) {
  const SourceLayout layout = fat.GetLayout();
  RecurseDirIterator it = fat.GetDirEntryIterator();
  uint64_t entries = 0;
  for (uint64_t step = 0;; ++it, ++step) {
    if (step > kDiskBytes) __builtin_trap();  // a walk that does not end
    ConversionEntry* entry = it.GetEntry();
    if (entry->HasError() || !entry->HasMore()) break;
    const auto type = entry->GetType();
    if (type == ConversionEntry::ET_DIR_END) continue;
    ++entries;
    (void)entry->GetName();
    if (type == ConversionEntry::ET_DIR) entry->UpdateSubDirSize();
    if (type != ConversionEntry::ET_FILE) continue;
    for (const auto& run : entry->GetDataRun()) {
      if (run.count == 0 || run.start < layout.dataStart || run.end() > totalSectors) __builtin_trap();
    }
  }
  if (entries != facts.entries) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > kDiskBytes) return 0;
  MemoryDisk disk(data + 1, size - 1, data[0] % 2 ? 4096 : 512);
  PartitionDevice partition(&disk, 0, disk.BlockCount());
  CachePartitionDevice device(&partition);
  CCallBackOperate bridge(nullptr, 99);
  FatFS fat(&bridge, &device);
  if (fat.Init(data[0] >> 1 & 1) != 0) return 0;
  BitmapMarks<uint32_t> freeClusters, badClusters;
  if (fat.GetClusterUsage(&freeClusters, &badClusters) != 0) return 0;
  TreeFacts facts;
  if (fat.CheckTree(&facts) != 0) return 0;
  walk(fat, facts, device.GetTotalSectors());
  return 0;
}
