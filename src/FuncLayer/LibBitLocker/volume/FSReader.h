// The file-system reader of a volume: a copy of the volume's first 4096
// bytes and the geometry derived from it. The base keeps a fixed geometry;
// NTFSReader decodes the NTFS boot sector.
#pragma once

#include <cstdint>

#include "FuncLayer/LibBitLocker/metadata/Types.h"
#include "FuncLayer/LibBitLocker/volume/VolumeReader.h"

namespace volume::fs {

class FSReader : public Reader {
 public:
  // Reads the volume's first 4096 bytes, at `offset` on the descriptor
  // (ReaderException otherwise).
  explicit FSReader(int descriptor, uint64_t offset = 0);

  virtual uint64_t sector_size() const { return volume_ctrl_.bytes_per_sector; }
  virtual uint64_t sectors_per_cluster() const { return volume_ctrl_.sectors_per_cluster; }
  virtual uint64_t volume_size() const { return volume_ctrl_.volume_size; }
  // Raises VolumeManagerException "Not implemented".
  virtual uint64_t total_sectors() const;
  virtual uint64_t reserved_sectors() const { return 0; }

  bitlocker::volume_ctrl_t& volume_ctrl() { return volume_ctrl_; }
  const bitlocker::volume_ctrl_t& volume_ctrl() const { return volume_ctrl_; }
  uint64_t bytes_per_cluster() const { return sector_size() * sectors_per_cluster(); }
  // Re-reads the first 4096 bytes.
  void refresh();
  void update_bitmap() {}

 protected:
  bitlocker::volume_ctrl_t volume_ctrl_;
};

}  // namespace volume::fs

namespace volume::fs::ntfs {

// Geometry of a plain NTFS volume. On anything else (a BitLocker volume
// carries "-FVE-FS-" where NTFS has its name) the geometry reads as 0.
class NTFSReader : public FSReader {
 public:
  explicit NTFSReader(int descriptor, uint64_t offset = 0) : FSReader(descriptor, offset) {}

  // The boot record when it is an NTFS boot sector (name "NTFS    " and the
  // end marker 0xAA55); nullptr otherwise.
  const uint8_t* boot_record() const;

  // Bytes per sector; 0 when the record is not NTFS or names a size other
  // than 512 or 4096.
  uint64_t sector_size() const override;
  // 1-128, or 2^(256 - value) for 129-255; 0 when the record is not NTFS.
  uint64_t sectors_per_cluster() const override;
  // The 64-bit value at byte 40 plus one; 0 when the record is not NTFS.
  uint64_t total_sectors() const override;
};

}  // namespace volume::fs::ntfs
