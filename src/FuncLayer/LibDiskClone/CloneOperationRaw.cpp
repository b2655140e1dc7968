// Raw copies of the macOS way: a partition read from its own device node and
// written into the target disk at its target partition's offset.
#include <algorithm>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/DiskParse/VolumeCopyPlan.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"
#include "FuncLayer/LibPartitionTable/VolumeSetTypes.h"
#include "FuncLayer/Log/OcLog.h"

namespace {

bool inside(uint64_t first, uint64_t count, uint64_t total) { return first <= total && count <= total - first; }

uint64_t blocksOf(CDiskIO& device) {
  int error = 0;
  return device.GetDiskSize(&error);
}

}  // namespace

bool CloneOperation::copyStarts(CDiskIO& source, uint64_t sourcePos, CDiskIO& target, uint64_t targetPos,
                                uint64_t size, uint16_t perSector) {
  if (perSector == 0 || source.GetBlockSize() != perSector || target.GetBlockSize() != perSector) {
    Fail(kSectorSizeInconsistent);
    return false;
  }
  const bool aligned = sourcePos % perSector == 0 && targetPos % perSector == 0 && size % perSector == 0;
  if (!aligned || !inside(sourcePos / perSector, size / perSector, blocksOf(source)) ||
      !inside(targetPos / perSector, size / perSector, blocksOf(target))) {
    OcLog::Error("copy out of bounds.");
    Fail(kOutOfBounds);
    return false;
  }
  return true;
}

bool CloneOperation::clonePartitionByIO(CDiskIO& source, uint64_t sourcePos, CDiskIO& target, uint64_t targetPos,
                                        uint64_t size, uint16_t perSector, bool whole) {
  if (!copyStarts(source, sourcePos, target, targetPos, size, perSector)) return false;
  const uint64_t first = sourcePos / perSector;
  const uint64_t into = targetPos / perSector;
  // The partition less the free clusters of a trusted NTFS or FAT volume;
  // FAT12, exFAT, anything else and any map that cannot be trusted, whole.
  const VolumeCopyPlan plan =
      whole ? VolumeCopyPlan::Whole(first, size / perSector) : VolumeCopyPlan::Make(&source, first, size / perSector);
  if (plan.usedMapRefused()) OcLog::Info("used clusters unreadable or untrusted, copying the volume whole.");
  tmpCopyLen_ = plan.blocks() * perSector;
  tmpCopyCount_ = 0;
  for (const BlockRange& r : plan.ranges()) {
    if (Stopped()) return false;
    const uint64_t at = into + (r.first - first);
    if (!copyBySector(source, r.first * perSector, target, at * perSector, r.count * perSector, perSector)) {
      return false;
    }
  }
  return true;
}

// A partition whose type says it may hold several volumes is not one volume.
// A table that cannot be read, or that has no partition at `offset`, tells
// nothing: the partition is then taken whole too.
bool CloneOperation::holdsVolumeSet(const std::string& sourceDisk, uint64_t offset) {
  DiskDevice disk("/dev/" + sourceDisk, env_.nodes, DiskDevice::Sectors::DeviceBlocks);
  const std::unique_ptr<QMX::PartitionTable> table = QMX::PartitionTable::Load(&disk);
  const uint32_t blockSize = disk.GetSectorSize();
  if (!table || blockSize == 0 || offset % blockSize) return true;
  for (uint64_t i = 0; i < table->GetPartitionCount(); ++i) {
    const QMX::Partition* p = table->GetPartition(static_cast<int>(i));
    if (p && p->GetFirstLBA() == offset / blockSize) return QMX::HoldsVolumeSet(*p);
  }
  return true;
}

bool CloneOperation::copyBySector(CDiskIO& source, uint64_t sourcePos, CDiskIO& target, uint64_t targetPos,
                                  uint64_t size, uint16_t perSector) {
  if (size == 0) return true;
  if (!copyStarts(source, sourcePos, target, targetPos, size, perSector)) return false;
  if (buffer_.size() != kChunkBytes) buffer_.assign(kChunkBytes, 0);
  for (uint64_t done = 0; done < size;) {
    if (Stopped()) return false;
    const uint64_t chunk = std::min(size - done, kChunkBytes);
    const auto bytes = static_cast<int64_t>(chunk);
    if (source.ReadAt((sourcePos + done) / perSector, buffer_.data(), chunk) != bytes) {
      OcLog::Error("read err.");
      Fail(kReadError);
      return false;
    }
    if (target.WriteAt((targetPos + done) / perSector, buffer_.data(), chunk) != bytes) return writeFailed(target);
    done += chunk;
    tmpCopyCount_ += chunk;
    reportStage();
  }
  return true;
}

void CloneOperation::reportStage() {
  // A stage whose length was never set has no percentage to show.
  if (tmpCopyLen_ == 0) return;
  const uint64_t percent = std::min<uint64_t>(100, tmpCopyCount_ * 100 / tmpCopyLen_);
  sendProgress(3, static_cast<int32_t>(percent));
}

// A block device's close writes nothing back while anyone else has it open:
// a partition is copied only once this descriptor was flushed, and before a
// tool reads it through an open of its own.
bool CloneOperation::flushed(CDiskIO& target) { return target.DiskSync() == 0 || writeFailed(target); }

bool CloneOperation::writeFailed(CDiskIO& target) {
  if (target.WriteError() == 0) {
    OcLog::Error("write err.");
  } else {
    OcLog::Error("write err: " + target.WriteErrorText() + ".");
    if (failureReason_) failureReason_(target.WriteErrorText());
  }
  Fail(kWriteError);
  return false;
}
