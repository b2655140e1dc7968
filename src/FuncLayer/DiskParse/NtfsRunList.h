// NtfsRunList: the run list of a non-resident NTFS attribute.
//
// Each entry is a header byte (low nibble: bytes of the length field, high
// nibble: bytes of the offset field), the little-endian length in clusters
// and the offset: absolute for the first entry, a signed distance from the
// previous run's first cluster after it. A 0 header byte ends the list.
//
// Decode is strict, because the runs it answers decide which clusters a copy
// keeps: a length field of 0 or more than 8 bytes, an offset field of more
// than 8 bytes, a zero length, a sparse entry (no offset field), a relative
// offset of 0, a run outside the volume or a list without its end marker all
// make it fail. Stateless; callable from any thread.
//
// DecodeMapped keeps the holes of a sparse or compressed attribute in place,
// as runs whose first cluster is kHole, so that a reader can find any VCN.
#pragma once

#include <cstdint>
#include <vector>

struct SRunInfo {
  uint64_t u64StartCluster = 0;  // from the start of the volume
  uint64_t u64ClusterCount = 0;

  bool IsValid() const { return u64ClusterCount != 0; }
  bool IsHole() const;
  bool operator<(const SRunInfo& other) const { return u64StartCluster < other.u64StartCluster; }
  bool operator==(const SRunInfo& other) const = default;
};

inline bool SRunInfo::IsHole() const { return u64StartCluster == ~uint64_t{0}; }

class NtfsRunList {
 public:
  // The first cluster of a hole: no cluster holds it, it reads as zeros.
  static constexpr uint64_t kHole = ~uint64_t{0};

  // Appends the runs of the list in `bytes` (`available` bytes long) to
  // `runs`; every run must end at or before `totalClusters`. On failure
  // `runs` keeps what it held before the call.
  static bool Decode(const uint8_t* bytes, uint32_t available, uint64_t totalClusters,
                     std::vector<SRunInfo>& runs);
  // As Decode, for any attribute: a sparse or compressed one has entries
  // without an offset field (holes, which hold no cluster and do not move
  // the base of the next offset); only the runs that hold clusters are
  // appended.
  static bool DecodeAllocated(const uint8_t* bytes, uint32_t available, uint64_t totalClusters,
                              std::vector<SRunInfo>& runs);
  // As DecodeAllocated, with every hole appended as a run from kHole.
  static bool DecodeMapped(const uint8_t* bytes, uint32_t available, uint64_t totalClusters,
                           std::vector<SRunInfo>& runs);
  // Sum of the cluster counts (saturating), holes included.
  static uint64_t Clusters(const std::vector<SRunInfo>& runs);
};
