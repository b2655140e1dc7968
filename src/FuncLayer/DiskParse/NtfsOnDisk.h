// On-disk NTFS records read by the used-cluster reader: the boot sector, the
// file-record header, attribute headers and attribute-list entries, the
// restart pages of $LogFile and the nodes of a folder's index. Packed,
// little-endian, read as they lie on disk.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

#pragma pack(push, 1)

struct SNTFSBPB {  // 512 bytes, the volume's boot sector
  uint8_t jump[3] = {};
  char oemName[8] = {};
  uint16_t bytesPerSector = 0;
  uint8_t sectorsPerCluster = 0;
  uint8_t reserved0[7] = {};  // reserved sectors and FAT fields, 0 on NTFS
  uint8_t mediaDescriptor = 0;
  uint16_t reserved1 = 0;
  uint16_t sectorsPerTrack = 0;
  uint16_t numberOfHeads = 0;
  uint32_t hiddenSectors = 0;
  uint32_t reserved2[2] = {};
  uint64_t totalSectors = 0;
  uint64_t mftCluster = 0;
  uint64_t mftMirrCluster = 0;
  int8_t clustersPerRecord = 0;  // negative: a record is 2^-n bytes
  uint8_t reserved3[3] = {};
  int8_t clustersPerIndexBuffer = 0;
  uint8_t reserved4[3] = {};
  uint64_t serialNumber = 0;
  uint32_t checksum = 0;
  uint8_t bootCode[426] = {};
  uint16_t signature = 0;
};
static_assert(sizeof(SNTFSBPB) == 512);

struct NtfsRecordHeader {  // 48 bytes, the start of every file record
  char magic[4];            // "FILE"
  uint16_t usaOffset;       // update sequence: the sequence number, then one saved word per 512 bytes
  uint16_t usaCount;        // 1 + number of 512-byte strides
  uint64_t logSequence;
  uint16_t sequence;
  uint16_t linkCount;
  uint16_t firstAttribute;  // offset of the first attribute
  uint16_t flags;           // 0x01 in use
  uint32_t usedSize;
  uint32_t allocatedSize;
  uint64_t baseRecord;      // low 48 bits: base record number; 0 in a base record
  uint16_t nextAttributeId;
  uint16_t reserved;
  uint32_t recordNumber;    // present when usaOffset >= 48
};
static_assert(sizeof(NtfsRecordHeader) == 48);

struct NtfsAttributeHeader {  // 16 bytes, common to every attribute
  uint32_t type;
  uint32_t length;
  uint8_t nonResident;
  uint8_t nameLength;
  uint16_t nameOffset;
  uint16_t flags;
  uint16_t instance;
};
static_assert(sizeof(NtfsAttributeHeader) == 16);

struct NtfsResidentAttribute {  // 24 bytes
  NtfsAttributeHeader header;
  uint32_t valueLength;
  uint16_t valueOffset;
  uint16_t indexedFlag;
};
static_assert(sizeof(NtfsResidentAttribute) == 24);

struct NtfsNonResidentAttribute {  // 64 bytes
  NtfsAttributeHeader header;
  uint64_t lowestVcn;
  uint64_t highestVcn;
  uint16_t runListOffset;
  uint16_t compressionUnit;
  uint32_t reserved;
  uint64_t allocatedSize;
  uint64_t dataSize;
  uint64_t initializedSize;
};
static_assert(sizeof(NtfsNonResidentAttribute) == 64);

struct NtfsAttributeListEntry {  // 26 bytes, then the name
  uint32_t type;
  uint16_t length;
  uint8_t nameLength;
  uint8_t nameOffset;
  uint64_t lowestVcn;
  uint64_t record;  // low 48 bits: the record that holds the attribute
  uint16_t attributeId;
};
static_assert(sizeof(NtfsAttributeListEntry) == 26);

struct NtfsVolumeInformation {  // 12 bytes, the value of $VOLUME_INFORMATION
  uint64_t reserved;
  uint8_t majorVersion;
  uint8_t minorVersion;
  uint16_t flags;  // 0x0001: dirty, a check is due before the volume is trusted
};
static_assert(sizeof(NtfsVolumeInformation) == 12);

// $LogFile begins with two restart pages (the newer one counts), each with an
// update sequence like a file record's over 512-byte strides.
struct NtfsRestartPageHeader {  // 30 bytes, then the update sequence
  char magic[4];              // "RSTR", or "CHKD" once a check changed the log
  uint16_t usaOffset;
  uint16_t usaCount;          // 1 + system page size / 512
  uint64_t chkdskLsn;
  uint32_t systemPageSize;
  uint32_t logPageSize;
  uint16_t restartAreaOffset;
  int16_t minorVersion;
  int16_t majorVersion;
};
static_assert(sizeof(NtfsRestartPageHeader) == 30);

struct NtfsRestartArea {  // 48 bytes at the page's restartAreaOffset
  uint64_t currentLsn;
  uint16_t logClients;        // client records in the array
  uint16_t clientFreeList;
  uint16_t clientInUseList;   // 0xFFFF: no client has work in the log
  uint16_t flags;             // 0x0002: the volume was left clean
  uint32_t sequenceNumberBits;
  uint16_t restartAreaLength;
  uint16_t clientArrayOffset; // from the restart area's start
  int64_t fileSize;
  uint32_t lastLsnDataLength;
  uint16_t logRecordHeaderLength;
  uint16_t logPageDataOffset;
  uint32_t restartLogOpenCount;
  uint32_t reserved;
};
static_assert(sizeof(NtfsRestartArea) == 48);

struct NtfsIndexHeader {  // 16 bytes; offsets count from its own start
  uint32_t entriesOffset;
  uint32_t indexLength;       // bytes in use, entries included
  uint32_t allocatedSize;
  uint8_t flags;              // in $INDEX_ROOT, 0x01: nodes in $INDEX_ALLOCATION
  uint8_t reserved[3];
};
static_assert(sizeof(NtfsIndexHeader) == 16);

struct NtfsIndexRoot {  // 32 bytes, the value of $INDEX_ROOT
  uint32_t indexedType;       // 0x30 for a folder
  uint32_t collation;
  uint32_t blockSize;         // bytes of one node in $INDEX_ALLOCATION
  uint8_t clustersPerBlock;
  uint8_t reserved[3];
  NtfsIndexHeader header;
};
static_assert(sizeof(NtfsIndexRoot) == 32);

struct NtfsIndexBlockHeader {  // 40 bytes at the start of every index node
  char magic[4];              // "INDX"
  uint16_t usaOffset;
  uint16_t usaCount;
  uint64_t logSequence;
  uint64_t vcn;               // the node's own place in $INDEX_ALLOCATION
  NtfsIndexHeader header;
};
static_assert(sizeof(NtfsIndexBlockHeader) == 40);

struct NtfsIndexEntryHeader {  // 16 bytes, then the key; a subnode's VCN ends the entry
  uint64_t fileReference;     // low 48 bits: record number; high 16: its sequence number
  uint16_t length;
  uint16_t keyLength;
  uint16_t flags;             // 0x01: has a subnode, 0x02: the node's last entry (no key)
  uint16_t reserved;
};
static_assert(sizeof(NtfsIndexEntryHeader) == 16);

struct NtfsFileNameKey {  // 66 bytes, then the name in UTF-16
  uint64_t parent;
  uint64_t times[4];
  uint64_t allocatedSize;
  uint64_t dataSize;
  uint32_t attributes;
  uint32_t reparse;
  uint8_t nameLength;         // in UTF-16 units
  uint8_t nameSpace;
};
static_assert(sizeof(NtfsFileNameKey) == 66);

#pragma pack(pop)

namespace ntfs {

constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrVolumeInformation = 0x70;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrIndexRoot = 0x90;
constexpr uint32_t kAttrIndexAllocation = 0xA0;
constexpr uint32_t kAttrBitmap = 0xB0;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;
constexpr uint64_t kRecordNumberMask = 0xFFFFFFFFFFFFull;
constexpr uint32_t kMftRecord = 0;
constexpr uint32_t kMftMirrRecord = 1;
constexpr uint32_t kLogFileRecord = 2;
constexpr uint32_t kVolumeRecord = 3;
constexpr uint32_t kRootRecord = 5;
constexpr uint32_t kBitmapRecord = 6;
constexpr uint16_t kVolumeDirty = 0x0001;
constexpr uint32_t kFixupStride = 512;

// The boot sector's sectors per cluster: a count up to 128; above 0x80 a
// negative power of two (0xF8: 2^8), as clusters of 128 KiB to 2 MiB are
// written. 0 when it is neither (more than 4096 sectors is damage).
constexpr uint32_t SectorsPerCluster(uint8_t field) {
  if (field <= 0x80) return field;
  const unsigned shift = 256u - field;
  return shift <= 12 ? 1u << shift : 0;
}

}  // namespace ntfs
