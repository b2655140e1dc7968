// MbrListing: the partitions of an MBR disk as the systems that read the
// disk list them, and the one place that says what an entry is.
//
// The Linux kernel and libblkid (partx, blkid) read all four entries of the
// MBR and of every extended boot record (EBR):
//   - sector 0: every entry with a size is a partition, whatever its type
//     (type 0 included); an extended one is the logical chain's container;
//   - an EBR: every entry with a size that is not extended is a logical
//     partition, numbered from 5 in chain order, in slot order inside its
//     EBR; an entry in slot 3 or 4 only when it lies inside its EBR's room
//     and inside the container (else they take it for junk); the first
//     extended entry with a size is the link to the next EBR.
// libfdisk (sfdisk, fdisk) reads less and other: one data entry per EBR, a
// link that starts at the container's start, one container. Where the
// readers part ways about what an entry is (a slot-3/4 entry they read as
// junk, a second link or container, a link back to the container's start, a
// logical that starts where another does), or the chain ends early (a link
// off the disk or back to an EBR already read), the listing is incomplete:
// some system may read a partition that is not in it.
//
// Sectors are the disk's own; each record is the first 512 bytes of its
// sector. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vc::MbrListing {

constexpr size_t kRecordBytes = 512;
constexpr int kMaxRecords = 125;  // EBRs followed before the chain counts as too long

struct Entry {
  uint32_t number = 0;        // 1..4 primaries, 5.. logical partitions
  uint64_t recordSector = 0;  // 0, or the EBR that holds the entry
  uint32_t entryIndex = 0;    // its slot there, 0..3
  uint64_t first = 0;         // absolute
  uint64_t count = 0;
  uint8_t type = 0;
  uint8_t status = 0;
};

struct Listing {
  enum class End {
    Complete,
    Incomplete,     // the readers disagree, or the chain ended early
    NoSignature,    // sector 0 or an EBR does not end with 0x55 0xAA
    ProtectiveMbr,  // an entry of type 0xEE: the disk is read as a GPT
    ReadFailed,     // a record could not be read
    TooLong,        // more than kMaxRecords EBRs
  };
  End end = End::Complete;
  std::vector<Entry> partitions;  // primaries in slot order, then logicals in chain order
  std::vector<Entry> containers;  // the extended entries of sector 0
  std::vector<uint64_t> records;  // the EBRs read, in chain order
  bool usable() const { return end == End::Complete || end == End::Incomplete; }
};

// Reads the record at `sector` into `out` (kRecordBytes); false when it
// cannot. It may throw: the walk lets it through.
using ReadRecord = std::function<bool(uint64_t sector, uint8_t* out)>;

bool isExtendedType(uint8_t type);
// An entry of type 0xEE in any of sector 0's four slots: the kernel reads
// the disk as a GPT (a hybrid MBR may put that entry last).
bool hasProtectiveEntry(const uint8_t* mbr);
// `mbr`: the disk's first kRecordBytes; `diskSectors`: its length in sectors.
Listing read(const uint8_t* mbr, uint64_t diskSectors, const ReadRecord& readRecord);

}  // namespace vc::MbrListing
