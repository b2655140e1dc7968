// CDiskIOHandle: a DiskHandle over an open CDiskIO (lent, must outlive it).
#pragma once

#include "DiskOperations/Common/DiskHandle.h"
#include "FuncLayer/DiskParse/CDiskIO.h"

// Forwards each call to the lent disk and keeps no state of its own, so transfer results reach the
// caller just as the disk returned them.
class CDiskIOHandle : public DiskHandle {
 public:
  explicit CDiskIOHandle(CDiskIO* disk) : disk_(disk) {}
  uint32_t BlockSize() override;
  uint64_t BlockCount() override;
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override { return disk_->ReadAt(block, buffer, length); }
  int64_t WriteAt(uint64_t block, const void* buffer, uint64_t length) override {
    return disk_->WriteAt(block, buffer, length);
  }
  int Sync() override { return disk_->DiskSync(); }
  // The text is asked for only when the disk holds a write error; otherwise the answer is empty,
  // as DiskHandle promises.
  std::string WriteFailure() const override { return disk_->WriteError() ? disk_->WriteErrorText() : std::string(); }

 private:
  CDiskIO* disk_;
};
