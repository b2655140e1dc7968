// DiskHandle: one open handle on a whole disk (or image), addressed in the
// device's own blocks. The conversion reads through one handle and writes
// through another; tests put a fault-injecting handle in their place.
//
// A transfer succeeded exactly when it returns the length asked for.
// One thread at a time.
#pragma once

#include <cstdint>
#include <string>

class DiskHandle {
 public:
  virtual ~DiskHandle() = default;
  virtual uint32_t BlockSize() = 0;
  virtual uint64_t BlockCount() = 0;
  virtual int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) = 0;
  virtual int64_t WriteAt(uint64_t block, const void* buffer, uint64_t length) = 0;
  // 0 when everything written so far has reached the medium.
  virtual int Sync() = 0;
  // What the medium said of the first write it did not take, at the write or
  // at a flush, in the system's words; empty when none failed or it cannot tell.
  virtual std::string WriteFailure() const { return {}; }
};
