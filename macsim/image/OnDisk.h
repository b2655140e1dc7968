// OnDisk: little-endian field access, the boot-sector layouts FsUsage reads
// and the GPT header TableReadBack reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace macsim::OnDisk {

// The one place that turns stored little-endian bytes into numbers.
inline uint64_t le(const std::string& bytes, size_t at, size_t width) {
  uint64_t v = 0;
  if (at + width > bytes.size()) return 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// NTFS's sectors per cluster: a count up to 128; above 0x80 a negative power
// of two (0xF8: 2^8 sectors), as clusters of 128 KiB to 2 MiB are written.
inline uint64_t ntfsSectorsPerCluster(uint8_t field) {
  if (field <= 0x80) return field;
  return 256u - field <= 12 ? uint64_t{1} << (256u - field) : 0;
}

#pragma pack(push, 1)
// FAT boot sector up to the FAT32 FAT size; 40 bytes.
struct FatBoot {
  uint8_t jump[3];
  char oem[8];
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  uint16_t reservedSectors;
  uint8_t fatCount;
  uint16_t rootEntries;
  uint16_t totalSectors16;
  uint8_t media;
  uint16_t fatSize16;
  uint16_t sectorsPerTrack;
  uint16_t heads;
  uint32_t hiddenSectors;
  uint32_t totalSectors32;
  uint32_t fatSize32;
};
static_assert(sizeof(FatBoot) == 40);

// exFAT main boot sector fields up to PercentInUse; 113 bytes.
struct ExfatBoot {
  uint8_t jump[3];
  char name[8];  // "EXFAT   "
  uint8_t zero[53];
  uint64_t partitionOffset;
  uint64_t volumeLength;
  uint32_t fatOffset;
  uint32_t fatLength;
  uint32_t clusterHeapOffset;
  uint32_t clusterCount;
  uint32_t rootDirCluster;
  uint32_t serial;
  uint16_t revision;
  uint16_t flags;
  uint8_t bytesPerSectorShift;
  uint8_t sectorsPerClusterShift;
  uint8_t fatCount;
  uint8_t driveSelect;
  uint8_t percentInUse;
};
static_assert(sizeof(ExfatBoot) == 113);

// NTFS boot sector up to the MFT record size; 65 bytes.
struct NtfsBoot {
  uint8_t jump[3];
  char oem[8];  // "NTFS    "
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  uint8_t unused1[26];
  uint64_t totalSectors;
  uint64_t mftCluster;
  uint64_t mftMirrCluster;
  int8_t clustersPerRecord;
};
static_assert(sizeof(NtfsBoot) == 65);

// GPT header up to the entry array's CRC; 92 bytes. The CRC covers
// headerSize bytes with headerCrc set to 0.
struct GptHeader {
  char signature[8];  // "EFI PART"
  uint32_t revision;
  uint32_t headerSize;
  uint32_t headerCrc;
  uint32_t reserved;
  uint64_t myLba;
  uint64_t alternateLba;
  uint64_t firstUsableLba;
  uint64_t lastUsableLba;
  uint8_t diskGuid[16];
  uint64_t entriesLba;
  uint32_t entryCount;
  uint32_t entrySize;
  uint32_t entriesCrc;  // over entryCount x entrySize bytes
};
static_assert(sizeof(GptHeader) == 92);
#pragma pack(pop)

// Copies the first sizeof(T) bytes of `bytes` into a T, converting every
// multi-byte field from little-endian (a no-op on the hosts we build for, kept
// so a big-endian build stays correct).
template <typename T>
bool load(const std::string& bytes, T& out) {
  if (bytes.size() < sizeof(T)) return false;
  std::memcpy(&out, bytes.data(), sizeof(T));
  return true;
}

}  // namespace macsim::OnDisk
