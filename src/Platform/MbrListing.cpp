#include "Platform/MbrListing.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace vc::MbrListing {
namespace {

constexpr size_t kFirstEntry = 446;
constexpr size_t kEntryBytes = 16;
constexpr uint8_t kProtectiveType = 0xEE;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool signed55AA(const uint8_t* record) { return record[510] == 0x55 && record[511] == 0xAA; }

struct Raw {
  uint8_t status, type;
  uint32_t first, count;
};

Raw entryOf(const uint8_t* record, uint32_t index) {
  const uint8_t* e = record + kFirstEntry + index * kEntryBytes;
  return {e[0], e[4], le32(e + 8), le32(e + 12)};
}

class Walk {
 public:
  Walk(Listing& out, const ReadRecord& readRecord, uint64_t diskSectors)
      : out_(out), read_(readRecord), diskSectors_(diskSectors) {}

  // False when the walk must end the listing (a read failed, a record is
  // unsigned, the chain is too long).
  bool chain(const Entry& container) {
    uint64_t current = container.first;
    uint64_t room = container.count;
    for (int pass = 0;; ++pass) {
      if (pass == kMaxRecords) return stop(Listing::End::TooLong);
      // A link off the disk or back to an EBR already read ends the chain early.
      if (current >= diskSectors_ || !visited_.insert(current).second) {
        disagree();
        return true;
      }
      uint8_t record[kRecordBytes];
      if (!read_(current, record)) return stop(Listing::End::ReadFailed);
      out_.records.push_back(current);
      if (!signed55AA(record)) return stop(Listing::End::NoSignature);
      std::optional<std::pair<uint64_t, uint64_t>> next;
      for (uint32_t i = 0; i < 4; ++i) {
        const Raw e = entryOf(record, i);
        if (e.count == 0) continue;
        if (isExtendedType(e.type)) {
          // A second link, or one to the container's own start, is followed
          // by some readers and skipped by others.
          if (next || e.first == 0) {
            disagree();
          } else {
            next = std::make_pair(container.first + e.first, uint64_t{e.count});
          }
          continue;
        }
        data(container, current, room, i, e);
      }
      if (!next) return true;
      current = next->first;
      room = next->second;
    }
  }

 private:
  void data(const Entry& container, uint64_t ebr, uint64_t room, uint32_t i, const Raw& e) {
    const uint64_t first = ebr + e.first;
    // Slots 3 and 4 hold junk as often as data: the kernel and libblkid take
    // them only inside the EBR's room and the container, libfdisk otherwise.
    if (i >= 2 && (uint64_t{e.first} + e.count > room || first + e.count > container.first + container.count)) {
      disagree();
      return;
    }
    // libblkid drops a logical that starts where another one does; the kernel lists both.
    const bool twice = std::any_of(out_.partitions.begin(), out_.partitions.end(),
                                   [&](const Entry& p) { return p.number >= 5 && p.first == first; });
    if (twice) {
      disagree();
      return;
    }
    out_.partitions.push_back({nextLogical_++, ebr, i, first, e.count, e.type, e.status});
  }

  void disagree() {
    if (out_.end == Listing::End::Complete) out_.end = Listing::End::Incomplete;
  }

  bool stop(Listing::End end) {
    out_.end = end;
    return false;
  }

  Listing& out_;
  const ReadRecord& read_;
  uint64_t diskSectors_;
  std::set<uint64_t> visited_;
  uint32_t nextLogical_ = 5;
};

}  // namespace

bool isExtendedType(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

bool hasProtectiveEntry(const uint8_t* mbr) {
  for (uint32_t i = 0; i < 4; ++i)
    if (entryOf(mbr, i).type == kProtectiveType) return true;
  return false;
}

Listing read(const uint8_t* mbr, uint64_t diskSectors, const ReadRecord& readRecord) {
  Listing out;
  if (!mbr || !signed55AA(mbr)) {
    out.end = Listing::End::NoSignature;
    return out;
  }
  if (hasProtectiveEntry(mbr)) {
    out.end = Listing::End::ProtectiveMbr;
    return out;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const Raw e = entryOf(mbr, i);
    if (e.count == 0) continue;
    const Entry entry{i + 1, 0, i, e.first, e.count, e.type, e.status};
    (isExtendedType(e.type) ? out.containers : out.partitions).push_back(entry);
  }
  // libfdisk reads the first container only; the kernel reads every one.
  if (out.containers.size() > 1) out.end = Listing::End::Incomplete;
  Walk walk(out, readRecord, diskSectors);
  for (const Entry& container : out.containers)
    if (!walk.chain(container)) break;
  return out;
}

}  // namespace vc::MbrListing
