// CNtfsParse: whether every cluster a file record names is marked used.
#include <algorithm>
#include <cstring>
#include <string>

#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/NtfsUpdateSequence.h"

namespace {

constexpr uint64_t kReadChunk = 4u << 20;
constexpr uint64_t kMarkChunk = 1u << 20;  // bytes of $MFT's bitmap read at once
constexpr uint64_t kMaxGap = 32;           // free records a read of records in use spans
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

// Puts back the words a record's update sequence saved, as ntfs-3g reads
// $MFT and its mirror: a torn record becomes "BAAD"; one in use must be a
// sound "FILE" record.
bool comparable(std::vector<uint8_t>& record) {
  NtfsRecordHeader h;
  std::memcpy(&h, record.data(), sizeof h);
  if (std::memcmp(h.magic, "FILE", 4) == 0) {
    std::vector<uint8_t> fixed = record;
    if (NtfsUpdateSequence::Undo(fixed, h.usaOffset, h.usaCount))
      record.swap(fixed);
    else
      std::memcpy(record.data(), "BAAD", 4);
  }
  return !(h.flags & 0x01) || std::memcmp(record.data(), "FILE", 4) == 0;
}

// The bytes a record uses, none when it is not a "FILE" record.
size_t usedBytes(const std::vector<uint8_t>& record) {
  NtfsRecordHeader h;
  std::memcpy(&h, record.data(), sizeof h);
  return std::memcmp(h.magic, "FILE", 4) == 0 ? std::min<size_t>(h.usedSize, record.size()) : 0;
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

// $MFTMirr keeps copies of $MFT's first records. ntfs-3g and ntfsclone
// refuse a volume whose copies differ, or whose mirror is not where the boot
// sector says: its $MFT changed behind the mirror's back, and chkdsk must
// look at it before anything trusts the records.
bool CNtfsParse::mirrorMatches(BlockSource* device, std::string& why) {
  const uint64_t cluster = clusterBytes();
  const uint64_t count = cluster <= 4u * m_recordSize ? 4 : cluster / m_recordSize;
  NtfsFileRecord file;
  std::vector<SRunInfo> runs;
  uint64_t size = 0;
  if (!GetSectorDataAndFix(device, ntfs::kMftMirrRecord, file) || file.BaseRecord() != 0 ||
      !GetFileDataFrom80H20H(device, file, ntfs::kMftMirrRecord, runs, size) ||
      runs.front().u64StartCluster != m_sBpb.mftMirrCluster || size < count * m_recordSize) {
    why = "$MFTMirr cannot be read, or is not where the boot sector says";
    return false;
  }
  std::vector<uint8_t> mft(count * m_recordSize), mirror(mft.size());
  if (!readStream(device, m_vecMftRuns, 0, mft.size(), mft.data()) ||
      !readStream(device, runs, 0, mirror.size(), mirror.data())) {
    why = "$MFTMirr cannot be read";
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i * m_recordSize);
    std::vector<uint8_t> a(mft.begin() + at, mft.begin() + at + m_recordSize);
    std::vector<uint8_t> b(mirror.begin() + at, mirror.begin() + at + m_recordSize);
    const bool sound = comparable(a) && comparable(b);
    if (!sound || std::memcmp(a.data(), b.data(), usedBytes(a)) != 0) {
      why = "$MFTMirr does not match $MFT (record " + std::to_string(i) + ")";
      return false;
    }
  }
  return true;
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
  if (!mirrorMatches(device, why)) return MapAgreement::Disagrees;
  // Only the records $MFT's own bitmap marks in use are read, so the work is
  // bounded by the files there are, not by the size $MFT claims.
  RecordBitmap inUse;
  if (!mftBitmap(device, inUse)) return disagree("the bitmap of $MFT cannot be read");
  const uint64_t records = m_mftBytes / m_recordSize;
  const uint64_t perChunk = std::max<uint64_t>(kReadChunk / m_recordSize, 1);
  Walked walked;
  std::vector<uint8_t> marks;
  const auto flush = [&]() {
    const bool ok = walked.batch.empty() || walkRecords(device, bitmap, walked, why);
    walked.batch.clear();
    return ok;
  };
  const uint64_t markBytes = std::min(inUse.bytes, (records + 7) / 8);
  for (uint64_t at = 0; at < markBytes; at += marks.size()) {
    marks.resize(std::min(kMarkChunk, markBytes - at));
    if (!readMarks(device, inUse, at, marks.size(), marks.data())) return disagree("the bitmap of $MFT cannot be read");
    for (size_t i = 0; i < marks.size(); ++i) {
      for (uint32_t b = 0; marks[i] && b < 8; ++b) {
        const uint64_t number = (at + i) * 8 + b;
        if (number >= records || !(marks[i] & (1u << b))) continue;
        // One read covers a batch, short gaps of free records included.
        const std::vector<uint64_t>& batch = walked.batch;
        if (!batch.empty() && (number - batch.front() >= perChunk || number - batch.back() > kMaxGap) && !flush())
          return MapAgreement::Disagrees;
        walked.batch.push_back(number);
      }
    }
  }
  if (!flush()) return MapAgreement::Disagrees;
  // An attribute held in a record that is not in use, or that belongs to
  // another file, has runs no walk above has seen.
  for (const auto& [base, holder] : walked.listed) {
    const auto owner = walked.baseOf.find(holder);
    if (owner == walked.baseOf.end() || owner->second != base)
      return disagree("file record " + std::to_string(base) + " keeps attributes in record " + std::to_string(holder) +
                      ", which is not its extension in use");
  }
  return MapAgreement::Agrees;
}

// The records of the batch, all marked in use, in one read.
bool CNtfsParse::walkRecords(BlockSource* device, const std::vector<uint8_t>& bitmap, Walked& walked,
                             std::string& why) {
  const uint64_t first = walked.batch.front();
  std::vector<uint8_t>& chunk = walked.chunk;
  chunk.resize((walked.batch.back() - first + 1) * m_recordSize);
  if (!readStream(device, m_vecMftRuns, first * m_recordSize, chunk.size(), chunk.data())) {
    why = "file records from " + std::to_string(first) + " on cannot be read";
    return false;
  }
  for (const uint64_t number : walked.batch) {
    const uint64_t i = number - first;
    const std::string name = "file record " + std::to_string(number);
    const auto start = chunk.begin() + static_cast<std::ptrdiff_t>(i * m_recordSize);
    const NtfsFileRecord::Use use = NtfsFileRecord::UseOf(&*start, m_recordSize);
    if (use == NtfsFileRecord::Use::Free) continue;
    NtfsFileRecord record;
    if (use == NtfsFileRecord::Use::Unknown || !record.Load(std::vector<uint8_t>(start, start + m_recordSize))) {
      why = name + " is in use but torn or damaged";
      return false;
    }
    const int64_t own = record.RecordNumber();
    if (own >= 0 && static_cast<uint64_t>(own) != (number & 0xFFFFFFFFu)) {
      why = name + " names another number";
      return false;
    }
    walked.runs.clear();
    if (!record.AllocatedRuns(totalClusters(), walked.runs)) {
      why = name + " has a damaged attribute or run list";
      return false;
    }
    for (const SRunInfo& run : walked.runs)
      if (!allSet(bitmap, run.u64StartCluster, run.u64ClusterCount)) {
        why = name + " names clusters from " + std::to_string(run.u64StartCluster) + " on that $Bitmap calls free";
        return false;
      }
    if (record.IsExtension()) {
      walked.baseOf[number] = record.BaseRecord();
      continue;
    }
    walked.entries.clear();
    if (!attributeList(device, record, walked.entries)) {
      why = name + " has an attribute list that cannot be read";
      return false;
    }
    for (const NtfsFileRecord::ListedAttribute& e : walked.entries)
      if (const uint64_t holder = e.entry.record & ntfs::kRecordNumberMask; holder != number)
        walked.listed.emplace_back(number, holder);
  }
  return true;
}

// $MFT's $BITMAP attribute: one bit per record, resident or in clusters.
bool CNtfsParse::mftBitmap(BlockSource* device, RecordBitmap& out) {
  NtfsFileRecord mft;
  if (!GetSectorDataAndFix(device, ntfs::kMftRecord, mft) || mft.BaseRecord() != 0) return false;
  uint32_t offset = 0, length = 0;
  const NtfsStream stream{ntfs::kAttrBitmap, {}};
  const NtfsFileRecord::Lookup found = mft.FindAttribute(ntfs::kAttrBitmap, offset, length);
  if (found == NtfsFileRecord::Lookup::Damaged) return false;
  if (found == NtfsFileRecord::Lookup::Found && mft.ResidentValue(offset, length, out.resident)) {
    out.bytes = out.resident.size();
    return true;
  }
  return GetFileDataFrom80H20H(device, mft, ntfs::kMftRecord, out.runs, out.bytes, stream);
}

// `length` bytes of $MFT's bitmap from byte `offset`, inside its `bytes`.
bool CNtfsParse::readMarks(BlockSource* device, const RecordBitmap& marks, uint64_t offset, uint64_t length,
                           uint8_t* out) {
  if (marks.runs.empty()) {
    std::memcpy(out, marks.resident.data() + offset, length);
    return true;
  }
  return readStream(device, marks.runs, offset, length, out);
}
