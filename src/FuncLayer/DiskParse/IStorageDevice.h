// IStorageDevice: an abstract device of whole sectors.
//
// Sector numbers are absolute on the device. A transfer succeeded exactly when
// the returned count equals the count asked for.
#pragma once

#include <cstdint>

class IStorageDevice {
 public:
  virtual ~IStorageDevice() = default;

  virtual uint32_t GetSectorSize() = 0;
  virtual uint64_t ReadSector(void* buffer, uint64_t sector, uint32_t count) = 0;
  virtual uint64_t WriteSector(const void* buffer, uint64_t sector, uint32_t count) = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool Lock() = 0;
  virtual bool Unlock() = 0;
  virtual uint32_t GetErrorCode() = 0;
};
