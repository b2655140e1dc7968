// CNtfsParse: whether every cluster a file record names is marked used.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "FuncLayer/DiskParse/CNtfsParse.h"

namespace {

constexpr uint64_t kReadChunk = 4u << 20;
// One bit per cluster of the largest volume NTFS addresses (2^32 clusters).
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 29;

bool bitSet(const std::vector<uint8_t>& bits, uint64_t at) { return bits[at >> 3] & (1u << (at & 7)); }

// Clusters [start, start + count), all inside the bitmap.
bool allSet(const std::vector<uint8_t>& bits, uint64_t start, uint64_t count) {
  uint64_t at = start;
  const uint64_t end = start + count;
  for (; at < end && (at & 7); ++at)
    if (!bitSet(bits, at)) return false;
  const uint64_t wholeEnd = end & ~uint64_t{7};
  if (at < wholeEnd) {
    const auto first = bits.begin() + static_cast<std::ptrdiff_t>(at >> 3);
    const auto last = bits.begin() + static_cast<std::ptrdiff_t>(wholeEnd >> 3);
    if (std::find_if(first, last, [](uint8_t b) { return b != 0xFF; }) != last) return false;
    at = wholeEnd;
  }
  for (; at < end; ++at)
    if (!bitSet(bits, at)) return false;
  return true;
}

}  // namespace

bool CNtfsParse::loadBitmap(BlockSource* device, std::vector<uint8_t>& bitmap) {
  std::vector<SRunInfo> runs;
  uint64_t bytes = 0;
  if (!bitmapRuns(device, runs, bytes) || bytes > kMaxBitmapBytes) return false;
  bitmap.assign(bytes, 0);
  for (uint64_t at = 0; at < bytes; at += kReadChunk) {
    if (!readStream(device, runs, at, std::min(kReadChunk, bytes - at), bitmap.data() + at)) return false;
  }
  return true;
}

MapAgreement CNtfsParse::GetMapAgreement(BlockSource* device, std::string* why) {
  std::string reason;
  const MapAgreement answer = accounting(device, reason);
  if (why) *why = reason;
  return answer;
}

MapAgreement CNtfsParse::accounting(BlockSource* device, std::string& why) {
  const auto disagree = [&why](std::string text) {
    why = std::move(text);
    return MapAgreement::Disagrees;
  };
  std::vector<uint8_t> bitmap;
  if (!m_bReady || !device || !loadBitmap(device, bitmap)) {
    why = "$Bitmap cannot be read";
    return MapAgreement::MapUnreadable;
  }
  const uint64_t records = m_mftBytes / m_recordSize;
  const uint64_t perChunk = std::max<uint64_t>(kReadChunk / m_recordSize, 1);
  std::vector<bool> inUse(records);
  std::unordered_map<uint64_t, uint64_t> baseOf;      // extension record -> its base
  std::vector<std::pair<uint64_t, uint64_t>> listed;  // (base, record its list names)
  std::vector<uint8_t> chunk;
  std::vector<SRunInfo> runs;
  std::vector<NtfsFileRecord::ListedAttribute> entries;
  for (uint64_t first = 0; first < records; first += perChunk) {
    const uint64_t count = std::min(perChunk, records - first);
    chunk.resize(count * m_recordSize);
    if (!readStream(device, m_vecMftRuns, first * m_recordSize, chunk.size(), chunk.data()))
      return disagree("file records from " + std::to_string(first) + " on cannot be read");
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t number = first + i;
      const std::string name = "file record " + std::to_string(number);
      const auto start = chunk.begin() + static_cast<std::ptrdiff_t>(i * m_recordSize);
      const NtfsFileRecord::Use use = NtfsFileRecord::UseOf(&*start, m_recordSize);
      if (use == NtfsFileRecord::Use::Free) continue;
      NtfsFileRecord record;
      if (use == NtfsFileRecord::Use::Unknown || !record.Load(std::vector<uint8_t>(start, start + m_recordSize)))
        return disagree(name + " is in use but torn or damaged");
      const int64_t own = record.RecordNumber();
      if (own >= 0 && static_cast<uint64_t>(own) != (number & 0xFFFFFFFFu)) return disagree(name + " names another number");
      inUse[number] = true;
      runs.clear();
      if (!record.AllocatedRuns(totalClusters(), runs)) return disagree(name + " has a damaged attribute or run list");
      for (const SRunInfo& run : runs)
        if (!allSet(bitmap, run.u64StartCluster, run.u64ClusterCount))
          return disagree(name + " names clusters from " + std::to_string(run.u64StartCluster) +
                          " on that $Bitmap calls free");
      if (record.IsExtension()) {
        baseOf[number] = record.BaseRecord();
        continue;
      }
      entries.clear();
      if (!attributeList(device, record, entries)) return disagree(name + " has an attribute list that cannot be read");
      for (const NtfsFileRecord::ListedAttribute& e : entries)
        if (const uint64_t holder = e.entry.record & ntfs::kRecordNumberMask; holder != number)
          listed.emplace_back(number, holder);
    }
  }
  // An attribute held in a record that is free, or that belongs to another
  // file, has runs no walk above has seen.
  for (const auto& [base, holder] : listed) {
    const auto owner = baseOf.find(holder);
    if (holder >= records || !inUse[holder] || owner == baseOf.end() || owner->second != base)
      return disagree("file record " + std::to_string(base) + " keeps attributes in record " + std::to_string(holder) +
                      ", which is not its extension in use");
  }
  return MapAgreement::Agrees;
}
