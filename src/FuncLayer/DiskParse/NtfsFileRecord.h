// NtfsFileRecord: one NTFS file record, checked and with its update sequence
// undone, and the attributes the used-cluster reader looks at.
//
// Every structure inside the record is bounded before it is read: the
// attribute chain must end with its end marker inside the used size, every
// attribute and attribute-list entry has a length that moves forward and
// stays inside its container. A record that breaks any rule is "damaged";
// callers then stop trusting the volume's metadata. Plain value; one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuncLayer/DiskParse/NtfsOnDisk.h"
#include "FuncLayer/DiskParse/NtfsRunList.h"

class NtfsFileRecord {
 public:
  enum class Lookup { Found, Absent, Damaged };

  // One piece of a non-resident attribute.
  struct RunPiece {
    uint64_t lowestVcn = 0;
    uint64_t dataSize = 0;         // meaningful in the piece that starts at VCN 0
    uint64_t initializedSize = 0;  // the same; bytes past it read as zeros
    uint16_t flags = 0;            // the attribute's: compressed, sparse, encrypted
    uint8_t compressionUnit = 0;   // log2 of the clusters of a compression unit
    std::vector<SRunInfo> runs;
  };

  // One entry of an attribute list, with its attribute's name.
  struct ListedAttribute {
    NtfsAttributeListEntry entry;
    std::u16string name;
  };

  // Takes the raw bytes of a record: checks the "FILE" signature, the sizes
  // and the in-use flag, and puts back the words the update sequence saved
  // (the last word of every 512 bytes, which must hold the sequence number).
  // False when the record is damaged, torn or not in use.
  bool Load(std::vector<uint8_t> bytes);

  // The base record's number (low 48 bits); 0 in a base record.
  uint64_t BaseRecord() const;
  // An extension record holds attributes of its base record; $MFT's own
  // extension records name base record 0, with its sequence number.
  bool IsExtension() const;
  // Bumped each time the record is reused; file references carry it.
  uint16_t SequenceNumber() const;
  // The record's own number when its header carries one (NTFS 3.1), else -1.
  int64_t RecordNumber() const;

  // The first attribute of `type` named `name` (empty: unnamed): its offset
  // and length.
  Lookup FindAttribute(uint32_t type, uint32_t& offset, uint32_t& length, std::u16string_view name = {}) const;
  // The runs of the non-resident attribute at `offset`; they must cover its
  // VCN range exactly and lie inside `totalClusters`. A hole is refused, or
  // with `holes` kept in place (NtfsRunList::DecodeMapped).
  bool NonResidentRuns(uint32_t offset, uint32_t length, uint64_t totalClusters, RunPiece& piece,
                       bool holes = false) const;
  // Whether the attribute chain is sound to its end marker.
  bool ChainEnds() const;
  // As FindAttribute, for the attribute an attribute list names: also by
  // its instance number.
  Lookup FindInstance(uint32_t type, std::u16string_view name, uint16_t instance, uint32_t& offset,
                      uint32_t& length) const;
  // The value of the resident attribute at `offset`, which must lie inside
  // the attribute.
  bool ResidentValue(uint32_t offset, uint32_t length, std::vector<uint8_t>& value) const;
  // The entries of an attribute list's value, however it was stored.
  static bool ParseAttributeList(const std::vector<uint8_t>& list, std::vector<ListedAttribute>& entries);
  // Appends the clusters that the run lists of every non-resident attribute
  // of this record name, holes left out. False when an attribute or a run
  // list is damaged or names a cluster past `totalClusters`.
  bool AllocatedRuns(uint64_t totalClusters, std::vector<SRunInfo>& runs) const;
  // Whether this record is in use, read from raw record bytes before any
  // check: a cleared flag or a signature other than "FILE" and "BAAD" (a
  // record never written) is not in use; "BAAD" is a record a check found
  // torn, whose state is unknown.
  enum class Use { Free, InUse, Unknown };
  static Use UseOf(const uint8_t* bytes, size_t size);

 private:
  // What a visit of one attribute says of the walk.
  enum class Visit { Next, Stop, Damaged };
  // Visits every attribute of the chain, each bounded inside the used size,
  // as `visit(offset, header)`: Found where a visit stops the walk, Absent
  // at the end marker, Damaged where a visit or the chain says so.
  template <class Visitor>
  Lookup walk(Visitor visit) const;
  Lookup find(uint32_t type, std::u16string_view name, std::optional<uint16_t> instance, uint32_t& offset,
              uint32_t& length) const;
  bool checkHeader() const;
  bool undoUpdateSequence();
  bool nameIs(size_t at, uint8_t units, std::u16string_view name) const;
  const NtfsRecordHeader& header() const;

  std::vector<uint8_t> bytes_;
};
