/*
 * Decodes run lists into absolute cluster runs. The three public decoders share one loop, decode,
 * and differ just in the Holes mode they pass to it. Runs gather in a local vector and reach the
 * caller's at the end marker, which is what leaves the caller's vector untouched on failure.
 */
#include "FuncLayer/DiskParse/NtfsRunList.h"

#include <limits>

namespace {

uint64_t readUnsigned(const uint8_t* p, unsigned bytes) {
  uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= uint64_t{p[i]} << (8 * i);
  return value;
}

int64_t readSigned(const uint8_t* p, unsigned bytes) {
  uint64_t value = readUnsigned(p, bytes);
  // Extends the sign bit of the top byte read: the single byte 0xF0 becomes -16. Eight bytes need
  // no extension, and a shift by 64 would be undefined. `bytes` must be at least 1.
  if (bytes < 8 && (p[bytes - 1] & 0x80)) value |= ~uint64_t{0} << (8 * bytes);
  return static_cast<int64_t>(value);
}

// The first cluster of an entry after the first: the previous first cluster
// plus a signed distance that is neither empty nor 0.
bool relativeStart(uint64_t previous, int64_t distance, uint64_t& start) {
  if (distance == 0) return false;
  if (distance < 0) {
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(distance);
    if (back > previous) return false;
    start = previous - back;
    return true;
  }
  if (static_cast<uint64_t>(distance) > std::numeric_limits<uint64_t>::max() - previous) return false;
  start = previous + static_cast<uint64_t>(distance);
  return true;
}

enum class Holes { Refused, Skipped, Kept };

// For example, 21 18 34 12 11 08 F0 00 gives 0x18 clusters at 0x1234, then 8 clusters at 0x1234 -
// 16 = 0x1224, then the end marker.
bool decode(const uint8_t* bytes, uint32_t available, uint64_t totalClusters, Holes holes,
            std::vector<SRunInfo>& runs) {
  std::vector<SRunInfo> decoded;
  bool first = true;
  uint64_t base = 0;  // the first cluster of the last run that had one
  uint32_t pos = 0;
  while (pos < available) {
    const uint8_t header = bytes[pos];
    if (header == 0) {
      // A list that starts with the end marker succeeds and appends nothing.
      runs.insert(runs.end(), decoded.begin(), decoded.end());
      return true;
    }
    const unsigned lengthBytes = header & 0x0F;
    const unsigned offsetBytes = header >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || (offsetBytes == 0 && holes == Holes::Refused))
      return false;
    // `pos` is below `available` here, so the subtraction cannot wrap.
    if (available - pos - 1 < lengthBytes + offsetBytes) return false;
    const uint8_t* field = bytes + pos + 1;
    pos += 1 + lengthBytes + offsetBytes;
    SRunInfo run;
    run.u64ClusterCount = readUnsigned(field, lengthBytes);
    if (run.u64ClusterCount == 0) return false;
    if (offsetBytes == 0) {
      // A hole leaves `first` and `base` alone, so the next offset still counts from the last run
      // that had clusters. Its length is not checked against totalClusters.
      if (holes == Holes::Kept) decoded.push_back({NtfsRunList::kHole, run.u64ClusterCount});
      continue;
    }
    // The first run is handled apart because it may start at cluster 0, while relativeStart
    // refuses a distance of 0.
    if (first) {
      // Signed like every later offset: a first run before cluster 0 is damage.
      const int64_t start = readSigned(field + lengthBytes, offsetBytes);
      if (start < 0) return false;
      run.u64StartCluster = static_cast<uint64_t>(start);
    } else if (!relativeStart(base, readSigned(field + lengthBytes, offsetBytes), run.u64StartCluster)) {
      return false;
    }
    // Comparing the count with the clusters left after the start avoids a sum that could overflow.
    if (run.u64StartCluster > totalClusters || run.u64ClusterCount > totalClusters - run.u64StartCluster)
      return false;
    first = false;
    base = run.u64StartCluster;
    decoded.push_back(run);
  }
  return false;
}

}  // namespace

bool NtfsRunList::Decode(const uint8_t* bytes, uint32_t available, uint64_t totalClusters,
                         std::vector<SRunInfo>& runs) {
  return decode(bytes, available, totalClusters, Holes::Refused, runs);
}

bool NtfsRunList::DecodeAllocated(const uint8_t* bytes, uint32_t available, uint64_t totalClusters,
                                  std::vector<SRunInfo>& runs) {
  return decode(bytes, available, totalClusters, Holes::Skipped, runs);
}

bool NtfsRunList::DecodeMapped(const uint8_t* bytes, uint32_t available, uint64_t totalClusters,
                               std::vector<SRunInfo>& runs) {
  return decode(bytes, available, totalClusters, Holes::Kept, runs);
}

uint64_t NtfsRunList::Clusters(const std::vector<SRunInfo>& runs) {
  uint64_t sum = 0;
  for (const SRunInfo& r : runs) {
    // Stops at the maximum rather than wrapping round to a small sum.
    if (r.u64ClusterCount > std::numeric_limits<uint64_t>::max() - sum) return std::numeric_limits<uint64_t>::max();
    sum += r.u64ClusterCount;
  }
  return sum;
}
