// DiskHandleSource: a DiskHandle read as a BlockSource, so that an engine
// asks the volume readers' decisions (BareVolumeRule, AllocationTrust) of
// the very handle it is about to write through.
//
// Reads only. ReadFailed tells whether any read came back short, so a
// refusal can say that the disk could not be read rather than that it
// holds nothing usable. The handle is lent and must outlive this object.
// One thread at a time.
#pragma once

#include "DiskOperations/Common/DiskHandle.h"
#include "FuncLayer/DiskParse/BlockSource.h"

class DiskHandleSource : public BlockSource {
 public:
  explicit DiskHandleSource(DiskHandle* disk) : disk_(disk) {}

  int GetBlockSize() override;
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override;
  bool ReadFailed() const { return readFailed_; }

 private:
  DiskHandle* disk_;
  bool readFailed_ = false;
};
