// volume::Manager: the BitLocker engine's access to one volume through an
// open descriptor — a raw reader and writer at the volume's starting offset,
// and a file-system reader of the descriptor's first bytes.
//
// The descriptor is lent: the Manager never closes it. The readers are
// shared objects whose transfers may run on several threads.
#pragma once

#include <cstdint>
#include <memory>

#include "FuncLayer/LibBitLocker/volume/FSReader.h"
#include "FuncLayer/LibBitLocker/volume/VolumeReader.h"

namespace volume {

class Manager {
 public:
  // Raises ReaderException "Failed to read data" when the volume's first
  // 4096 bytes cannot be read (a descriptor of -1 included). `length` 0: the
  // volume runs to the descriptor's end; otherwise it is that long (a
  // partition inside a disk) and no transfer reaches past it.
  Manager(int descriptor, uint64_t offset, uint64_t length = 0);
  virtual ~Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Bytes of the volume: the descriptor's size (file or block device) less
  // the starting offset; 0 when it cannot be told.
  virtual uint64_t VolumeSize() const { return volume_size_; }
  virtual uint64_t StartingOffset() const { return starting_offset_; }
  virtual uint64_t BytesPerPhysicalSector() const { return bytes_per_physical_sector_; }
  // Waits until everything written has reached the device; raises
  // WriterException "Failed to flush data" when it cannot.
  virtual void Flush() const;

  const std::shared_ptr<Reader>& RawReader() const { return raw_reader_; }
  const std::shared_ptr<Writer>& RawWriter() const { return raw_writer_; }
  const std::shared_ptr<fs::FSReader>& FsReader() const { return fs_reader_; }

 private:
  void AttachVolume();

  std::shared_ptr<Writer> raw_writer_;
  std::shared_ptr<Reader> raw_reader_;
  std::shared_ptr<fs::FSReader> fs_reader_;
  uint64_t volume_size_ = 0;
  uint64_t starting_offset_ = 0;
  int bytes_per_physical_sector_ = 4096;
  int fs_descriptor_ = -1;
};

}  // namespace volume
