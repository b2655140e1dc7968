// CNtfsParse: whether every cluster a file record names is marked used.
#include <algorithm>
#include <cstring>
#include <string>

#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/NtfsUpdateSequence.h"

namespace {

constexpr uint64_t kReadChunk = 4u << 20;
// One bit per cluster of the largest volume NTFS addresses (2^32 clusters).
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 29;

enum class Take { Taken, Free, Twice };

// Clusters [start, start + count), all inside the bitmap: each must be
// marked used in `bitmap` and named by no run taken before (`claimed`), as
// ntfsclone's accounting has them.
Take takeRun(const std::vector<uint8_t>& bitmap, std::vector<uint8_t>& claimed, uint64_t start, uint64_t count) {
  const uint64_t end = start + count;
  for (uint64_t at = start; at < end;) {
    const uint64_t byte = at >> 3;
    const uint64_t low = at & 7, high = std::min<uint64_t>(8, low + (end - at));
    const auto mask = static_cast<uint8_t>((0xFFu >> (8 - (high - low))) << low);
    if ((bitmap[byte] & mask) != mask) return Take::Free;
    if (claimed[byte] & mask) return Take::Twice;
    claimed[byte] |= mask;
    at += high - low;
  }
  return Take::Taken;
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
  NtfsData data;
  uint64_t bytes = 0;
  if (!bitmapRuns(device, data, bytes) || bytes > kMaxBitmapBytes) return false;
  bitmap.assign(bytes, 0);
  for (uint64_t at = 0; at < bytes; at += kReadChunk) {
    if (!readData(device, data, at, std::min(kReadChunk, bytes - at), bitmap.data() + at)) return false;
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
  NtfsData data;
  if (!GetSectorDataAndFix(device, ntfs::kMftMirrRecord, file) || file.BaseRecord() != 0 ||
      !GetFileDataFrom80H20H(device, file, ntfs::kMftMirrRecord, data) ||
      data.runs.front().u64StartCluster != m_sBpb.mftMirrCluster || data.dataSize < count * m_recordSize) {
    why = "$MFTMirr cannot be read, or is not where the boot sector says";
    return false;
  }
  std::vector<uint8_t> mft(count * m_recordSize), mirror(mft.size());
  if (!readStream(device, m_mft.runs, 0, mft.size(), mft.data()) ||
      !readData(device, data, 0, mirror.size(), mirror.data())) {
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
  // A mirror out of step answers a damaged header at once, before the walk.
  if (!mirrorMatches(device, why)) return MapAgreement::Disagrees;
  RecordBitmap inUse;
  if (!mftBitmap(device, inUse)) return disagree("the bitmap of $MFT cannot be read");
  // Every record $MFT stores is read, as ntfsclone reads them: a record in
  // use by its own header is a file whatever $MFT's bitmap says of it.
  const uint64_t records = m_mftStored / m_recordSize;
  const uint64_t perChunk = std::max<uint64_t>((kReadChunk / m_recordSize) & ~uint64_t{7}, 8);
  Walked walked;
  walked.markedRecords = inUse.bytes * 8;
  walked.claimed.assign(bitmap.size(), 0);
  for (uint64_t first = 0; first < records; first += perChunk) {
    const uint64_t count = std::min(perChunk, records - first);
    walked.first = first;
    walked.chunk.resize(count * m_recordSize);
    if (!readStream(device, m_mft.runs, first * m_recordSize, walked.chunk.size(), walked.chunk.data()))
      return disagree("file records from " + std::to_string(first) + " on cannot be read");
    // `first` is a multiple of 8: the chunk's bits start at a byte.
    walked.marks.assign((count + 7) / 8, 0);
    const uint64_t markAt = first / 8, markEnd = std::min(inUse.bytes, markAt + walked.marks.size());
    if (markAt < markEnd && !readMarks(device, inUse, markAt, markEnd - markAt, walked.marks.data()))
      return disagree("the bitmap of $MFT cannot be read");
    if (!walkRecords(device, bitmap, walked, why)) return MapAgreement::Disagrees;
  }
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

// The records of the chunk read last.
bool CNtfsParse::walkRecords(BlockSource* device, const std::vector<uint8_t>& bitmap, Walked& walked,
                             std::string& why) {
  const uint64_t count = walked.chunk.size() / m_recordSize;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t number = walked.first + i;
    const uint8_t* bytes = walked.chunk.data() + i * m_recordSize;
    const NtfsFileRecord::Use use = NtfsFileRecord::UseOf(bytes, m_recordSize);
    if (use == NtfsFileRecord::Use::Free) continue;
    const bool marked = number < walked.markedRecords && (walked.marks[i >> 3] & (1u << (i & 7)));
    // A record a check marked torn is nobody's unless $MFT's bitmap says so.
    if (use == NtfsFileRecord::Use::Unknown && !marked) continue;
    if (!marked) {
      why = "file record " + std::to_string(number) + " is in use, but " +
            (number < walked.markedRecords ? "the bitmap of $MFT calls it free" : "lies past the bitmap of $MFT");
      return false;
    }
    if (!walkRecord(device, bitmap, number, bytes, walked, why)) return false;
  }
  return true;
}

// One record in use, marked so: its runs, and what it says of others.
bool CNtfsParse::walkRecord(BlockSource* device, const std::vector<uint8_t>& bitmap, uint64_t number,
                            const uint8_t* bytes, Walked& walked, std::string& why) {
  // Named only when it disagrees: most records are read and pass.
  const auto named = [number](const char* what) { return "file record " + std::to_string(number) + what; };
  NtfsFileRecord record;
  if (NtfsFileRecord::UseOf(bytes, m_recordSize) == NtfsFileRecord::Use::Unknown ||
      !record.Load(std::vector<uint8_t>(bytes, bytes + m_recordSize))) {
    why = named(" is in use but torn or damaged");
    return false;
  }
  const int64_t own = record.RecordNumber();
  if (own >= 0 && static_cast<uint64_t>(own) != (number & 0xFFFFFFFFu)) {
    why = named(" names another number");
    return false;
  }
  walked.runs.clear();
  if (!record.AllocatedRuns(totalClusters(), walked.runs)) {
    why = named(" has a damaged attribute or run list");
    return false;
  }
  for (const SRunInfo& run : walked.runs) {
    const Take took = takeRun(bitmap, walked.claimed, run.u64StartCluster, run.u64ClusterCount);
    if (took == Take::Taken) continue;
    why = named(" names clusters from ") + std::to_string(run.u64StartCluster) + " on that " +
          (took == Take::Free ? "$Bitmap calls free" : "another run names too (a cross-link)");
    return false;
  }
  if (record.IsExtension()) {
    walked.baseOf[number] = record.BaseRecord();
    return true;
  }
  walked.entries.clear();
  if (!attributeList(device, record, walked.entries)) {
    why = named(" has an attribute list that cannot be read");
    return false;
  }
  for (const NtfsFileRecord::ListedAttribute& e : walked.entries)
    if (const uint64_t holder = e.entry.record & ntfs::kRecordNumberMask; holder != number)
      walked.listed.emplace_back(number, holder);
  return true;
}

// $MFT's $BITMAP attribute: one bit per record, resident or in clusters,
// in the base record or in an extension.
bool CNtfsParse::mftBitmap(BlockSource* device, RecordBitmap& out) {
  NtfsFileRecord mft;
  if (!GetSectorDataAndFix(device, ntfs::kMftRecord, mft) || mft.BaseRecord() != 0) return false;
  if (readAttribute(device, mft, ntfs::kMftRecord, {ntfs::kAttrBitmap, {}}, out.attribute) !=
      NtfsFileRecord::Lookup::Found)
    return false;
  out.bytes = out.attribute.resident ? out.attribute.value.size() : out.attribute.data.dataSize;
  return true;
}

// `length` bytes of $MFT's bitmap from byte `offset`, inside its `bytes`.
bool CNtfsParse::readMarks(BlockSource* device, const RecordBitmap& marks, uint64_t offset, uint64_t length,
                           uint8_t* out) {
  if (marks.attribute.resident) {
    std::memcpy(out, marks.attribute.value.data() + offset, length);
    return true;
  }
  return readData(device, marks.attribute.data, offset, length, out);
}
