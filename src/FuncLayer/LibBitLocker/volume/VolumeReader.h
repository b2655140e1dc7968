// Positioned reads and writes of a volume through one open descriptor.
//
// Offsets are counted from the reader's base offset. Every transfer moves the
// whole count or fails: a short read (the end of the device included) or a
// short write raises, so no caller ever works on bytes that were not read.
// The descriptor is lent, never closed here. `read` and `write` are
// positioned calls without shared state and may run on several threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace volume {

class Reader {
 public:
  static constexpr size_t kBootRecordSize = 4096;

  // Reads the boot record (4096 bytes at `base`); raises ReaderException when
  // it cannot. `limit` not 0: no read reaches past that many bytes from base.
  Reader(int descriptor, uint64_t base, uint64_t limit = 0);
  virtual ~Reader() = default;

  virtual int handle() const { return handle_; }
  // All `count` bytes at `offset` + base into `buffer`, or ReaderException
  // "Failed to read data". Returns true.
  virtual bool read(void* buffer, size_t count, uint64_t offset) const;

  const std::array<uint8_t, kBootRecordSize>& boot_record() const { return boot_record_; }
  // Re-reads the 4096 bytes at `offset`.
  void refresh(uint64_t offset);

 protected:
  int handle_ = -1;
  uint64_t base_ = 0;
  uint64_t limit_ = 0;
  std::array<uint8_t, kBootRecordSize> boot_record_{};
};

class Writer {
 public:
  // `limit` not 0: no write reaches past that many bytes from base.
  Writer(int descriptor, uint64_t base, uint64_t limit = 0) : handle_(descriptor), base_(base), limit_(limit) {}
  virtual ~Writer() = default;

  virtual int handle() const { return handle_; }
  // All `count` bytes at `offset` + base, or WriterException "Failed to write
  // data". Returns true.
  virtual bool write(const void* buffer, size_t count, uint64_t offset) const;

 private:
  int handle_ = -1;
  uint64_t base_ = 0;
  uint64_t limit_ = 0;
};

}  // namespace volume
