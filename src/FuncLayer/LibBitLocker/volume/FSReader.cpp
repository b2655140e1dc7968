#include "FuncLayer/LibBitLocker/volume/FSReader.h"

#include <cstring>

#include "FuncLayer/DiskParse/NtfsOnDisk.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace volume::fs {

FSReader::FSReader(int descriptor, uint64_t offset) : Reader(descriptor, offset) {}

uint64_t FSReader::total_sectors() const { throw VolumeManagerException("Not implemented"); }

void FSReader::refresh() {
  Reader::refresh(0);
  update_bitmap();
}

}  // namespace volume::fs

namespace volume::fs::ntfs {

const uint8_t* NTFSReader::boot_record() const {
  const auto& record = Reader::boot_record();
  uint16_t marker;
  std::memcpy(&marker, record.data() + 510, 2);
  if (std::memcmp(record.data() + 3, "NTFS    ", 8) != 0 || marker != 0xAA55) return nullptr;
  return record.data();
}

uint64_t NTFSReader::sector_size() const {
  const uint8_t* r = boot_record();
  if (!r) return 0;
  const uint64_t size = uint64_t(r[11]) | uint64_t(r[12]) << 8;
  return size == 512 || size == 4096 ? size : 0;
}

uint64_t NTFSReader::sectors_per_cluster() const {
  const uint8_t* r = boot_record();
  return r ? ::ntfs::SectorsPerCluster(r[13]) : 0;
}

uint64_t NTFSReader::total_sectors() const {
  const uint8_t* r = boot_record();
  if (!r) return 0;
  uint64_t value;
  std::memcpy(&value, r + 40, 8);
  return value + 1;
}

}  // namespace volume::fs::ntfs
