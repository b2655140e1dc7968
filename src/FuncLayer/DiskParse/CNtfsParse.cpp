#include "FuncLayer/DiskParse/CNtfsParse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "FuncLayer/DiskParse/NtfsCompression.h"
#include "FuncLayer/DiskParse/VolumeReader.h"

namespace {

constexpr uint64_t kBitmapChunk = 1u << 20;
constexpr uint64_t kMaxVolumeBytes = uint64_t{1} << 62;
constexpr uint64_t kMaxAttributeListBytes = 1u << 20;
constexpr uint64_t kMaxClusterBytes = 2u << 20;
constexpr uint64_t kMaxCompressionUnitBytes = 1u << 20;
constexpr uint16_t kAttributeCompressed = 0x00FF;

bool isPowerOfTwoIn(uint64_t value, uint64_t low, uint64_t high) {
  return value >= low && value <= high && std::has_single_bit(value);
}

// Bytes of one file record from the boot sector's field: clusters when
// positive, 2^-n bytes when negative.
uint32_t recordBytes(int8_t field, uint64_t clusterBytes) {
  if (field < 0) return -field >= 9 && -field <= 16 ? 1u << -field : 0;
  const uint64_t bytes = uint64_t(field) * clusterBytes;
  return field > 0 && bytes <= 65536 ? static_cast<uint32_t>(bytes) : 0;
}

}  // namespace

void CNtfsParse::Init(BlockSource* device, uint64_t firstSector) {
  m_pDiskIo = device;
  m_u64StartSector = firstSector;
  m_mft = NtfsData();
  m_mftStored = 0;
  m_bReady = device && SetBpbInfo(device) && SetMFTRunInfo(device);
}

uint64_t CNtfsParse::clusterBytes() const {
  return uint64_t{m_sBpb.bytesPerSector} * m_sectorsPerCluster;
}

uint64_t CNtfsParse::totalClusters() const { return m_sBpb.totalSectors / m_sectorsPerCluster; }

bool CNtfsParse::bpbMakesSense() const {
  if (m_sBpb.signature != 0xAA55) return false;
  if (!isPowerOfTwoIn(m_sBpb.bytesPerSector, 256, 4096)) return false;
  if (!isPowerOfTwoIn(m_sectorsPerCluster, 1, 4096) || clusterBytes() > kMaxClusterBytes) return false;
  if (m_sBpb.totalSectors == 0 || m_sBpb.totalSectors > kMaxVolumeBytes / m_sBpb.bytesPerSector) return false;
  return totalClusters() > 0 && m_sBpb.mftCluster < totalClusters() && m_recordSize % ntfs::kFixupStride == 0;
}

bool CNtfsParse::SetBpbInfo(BlockSource* device) {
  SNTFSBPB sector;
  if (!GetSectorData(device, 0, sizeof sector, &sector)) return false;
  m_sBpb = sector;
  m_sectorsPerCluster = ntfs::SectorsPerCluster(m_sBpb.sectorsPerCluster);
  m_recordSize = m_sectorsPerCluster ? recordBytes(m_sBpb.clustersPerRecord, clusterBytes()) : 0;
  return m_recordSize && bpbMakesSense();
}

bool CNtfsParse::GetSectorData(BlockSource* device, uint64_t offset, uint64_t length, void* buffer) {
  VolumeReader reader(device, m_u64StartSector);
  return reader.Read(offset, buffer, length);
}

bool CNtfsParse::SetMFTRunInfo(BlockSource* device) {
  std::vector<uint8_t> bytes(m_recordSize);
  if (!GetSectorData(device, m_sBpb.mftCluster * clusterBytes(), m_recordSize, bytes.data())) return false;
  NtfsFileRecord record;
  if (!record.Load(std::move(bytes)) || record.RecordNumber() > 0 || record.BaseRecord() != 0) return false;
  // Extension records of $MFT are found through the runs collected so far,
  // so the runs are gathered straight into the index.
  if (!GetFileDataFrom80H20H(device, record, ntfs::kMftRecord, m_mft)) return false;
  // Records past the initialized size read as zeros: nothing is stored there.
  m_mftStored = std::min(m_mft.dataSize, m_mft.initializedSize);
  const bool plain = m_mft.compressionClusters == 0 &&
                     std::none_of(m_mft.runs.begin(), m_mft.runs.end(), [](const SRunInfo& r) { return r.IsHole(); });
  return plain && m_mft.runs.front().u64StartCluster == m_sBpb.mftCluster;
}

bool CNtfsParse::readStream(BlockSource* device, const std::vector<SRunInfo>& runs, uint64_t offset,
                            uint64_t length, uint8_t* out) {
  const uint64_t cluster = clusterBytes();
  uint64_t runStart = 0;  // stream offset of the current run
  for (const SRunInfo& run : runs) {
    const uint64_t runBytes = run.u64ClusterCount * cluster;
    if (length > 0 && offset < runStart + runBytes) {
      const uint64_t take = std::min(length, runStart + runBytes - offset);
      if (run.IsHole())
        std::memset(out, 0, take);
      else if (!GetSectorData(device, run.u64StartCluster * cluster + (offset - runStart), take, out))
        return false;
      out += take;
      offset += take;
      length -= take;
    }
    runStart += runBytes;
  }
  return length == 0;
}

bool CNtfsParse::GetSectorDataAndFix(BlockSource* device, uint64_t number, NtfsFileRecord& record) {
  std::vector<uint8_t> bytes(m_recordSize);
  if (number > kMaxVolumeBytes / m_recordSize) return false;
  if (!readStream(device, m_mft.runs, number * m_recordSize, m_recordSize, bytes.data())) return false;
  if (!record.Load(std::move(bytes))) return false;
  const int64_t own = record.RecordNumber();
  return own < 0 || static_cast<uint64_t>(own) == number;
}

bool CNtfsParse::appendPiece(const NtfsFileRecord& holder, uint32_t offset, uint32_t length, NtfsData& data,
                             uint64_t& nextVcn) const {
  NtfsFileRecord::RunPiece piece;
  if (!holder.NonResidentRuns(offset, length, totalClusters(), piece, true)) return false;
  if (piece.lowestVcn != nextVcn) return false;  // pieces must follow each other without gap or overlap
  if (piece.lowestVcn == 0) {
    data.dataSize = piece.dataSize;
    data.initializedSize = piece.initializedSize;
    if (piece.flags & kAttributeCompressed) {
      // A unit's clusters are expanded as a whole.
      const uint64_t unit = piece.compressionUnit ? uint64_t{1} << std::min<uint8_t>(piece.compressionUnit, 32) : 0;
      if (unit == 0 || unit * clusterBytes() > kMaxCompressionUnitBytes) return false;
      data.compressionClusters = static_cast<uint32_t>(unit);
    }
  }
  // Holes are bounded by nothing else: a stream's bytes must stay countable.
  const uint64_t clusters = NtfsRunList::Clusters(piece.runs), most = kMaxVolumeBytes / clusterBytes();
  if (nextVcn > most || clusters > most - nextVcn) return false;
  nextVcn += clusters;
  data.runs.insert(data.runs.end(), piece.runs.begin(), piece.runs.end());
  return true;
}

bool CNtfsParse::attributeList(BlockSource* device, const NtfsFileRecord& record,
                               std::vector<NtfsFileRecord::ListedAttribute>& entries) {
  uint32_t offset = 0, length = 0;
  const NtfsFileRecord::Lookup list = record.FindAttribute(ntfs::kAttrAttributeList, offset, length);
  if (list != NtfsFileRecord::Lookup::Found) return list == NtfsFileRecord::Lookup::Absent;
  std::vector<uint8_t> value;
  if (!record.ResidentValue(offset, length, value)) {
    // A long list lies in clusters of its own.
    NtfsFileRecord::RunPiece piece;
    if (!record.NonResidentRuns(offset, length, totalClusters(), piece) || piece.lowestVcn != 0 ||
        piece.dataSize > kMaxAttributeListBytes)
      return false;
    value.resize(piece.dataSize);
    if (!readStream(device, piece.runs, 0, value.size(), value.data())) return false;
  }
  return NtfsFileRecord::ParseAttributeList(value, entries);
}

NtfsFileRecord::Lookup CNtfsParse::eachPiece(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                             const NtfsStream& stream, const PieceVisit& visit) {
  using Lookup = NtfsFileRecord::Lookup;
  uint32_t offset = 0, length = 0;
  // A record whose chain breaks anywhere is damaged, wherever the attribute lies.
  if (!record.ChainEnds()) return Lookup::Damaged;
  const Lookup list = record.FindAttribute(ntfs::kAttrAttributeList, offset, length);
  if (list == Lookup::Damaged) return Lookup::Damaged;
  if (list == Lookup::Absent) {
    const Lookup own = record.FindAttribute(stream.type, offset, length, stream.name);
    if (own != Lookup::Found) return own;
    return visit(record, offset, length) ? Lookup::Found : Lookup::Damaged;
  }
  std::vector<NtfsFileRecord::ListedAttribute> entries;
  if (!attributeList(device, record, entries)) return Lookup::Damaged;
  bool found = false;
  for (const NtfsFileRecord::ListedAttribute& e : entries) {
    if (e.entry.type != stream.type || e.name != stream.name) continue;
    const uint64_t holder = e.entry.record & ntfs::kRecordNumberMask;
    NtfsFileRecord extension;
    if (holder != number && (!GetSectorDataAndFix(device, holder, extension) || extension.BaseRecord() != number ||
                             !extension.ChainEnds()))
      return Lookup::Damaged;
    const NtfsFileRecord& in = holder == number ? record : extension;
    if (in.FindInstance(stream.type, stream.name, e.entry.attributeId, offset, length) != Lookup::Found ||
        !visit(in, offset, length))
      return Lookup::Damaged;
    found = true;
  }
  return found ? Lookup::Found : Lookup::Absent;
}

bool CNtfsParse::GetFileDataFrom80H20H(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                       NtfsData& data, const NtfsStream& stream) {
  return lookUp(device, record, number, stream, data, nullptr) == NtfsFileRecord::Lookup::Found;
}

NtfsFileRecord::Lookup CNtfsParse::readAttribute(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                                 const NtfsStream& stream, NtfsAttribute& out) {
  out = NtfsAttribute();
  return lookUp(device, record, number, stream, out.data, &out);
}

// One walk of the pieces: a resident first piece is the value (with
// `resident` given), else every piece is a part of the data, gathered
// straight into `data` ($MFT finds its extension records through them).
NtfsFileRecord::Lookup CNtfsParse::lookUp(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                          const NtfsStream& stream, NtfsData& data, NtfsAttribute* resident) {
  using Lookup = NtfsFileRecord::Lookup;
  data = NtfsData();
  uint64_t nextVcn = 0;
  bool first = true;
  const auto visit = [&](const NtfsFileRecord& holder, uint32_t offset, uint32_t length) {
    if (resident && std::exchange(first, false) && holder.ResidentValue(offset, length, resident->value))
      resident->resident = true;
    if (resident && resident->resident) return true;
    return appendPiece(holder, offset, length, data, nextVcn);
  };
  const Lookup found = eachPiece(device, record, number, stream, visit);
  if (found != Lookup::Found || (resident && resident->resident)) return found;
  return !data.runs.empty() && data.dataSize <= nextVcn * clusterBytes() ? Lookup::Found : Lookup::Damaged;
}

bool CNtfsParse::readData(BlockSource* device, const NtfsData& data, uint64_t offset, uint64_t length,
                          uint8_t* out) {
  if (offset > data.dataSize || length > data.dataSize - offset) return false;
  // Bytes past the initialized size were never written: they read as zeros.
  const uint64_t stored = offset < data.initializedSize ? std::min(length, data.initializedSize - offset) : 0;
  std::memset(out + stored, 0, length - stored);
  if (stored == 0) return true;
  return data.compressionClusters ? readCompressed(device, data, offset, stored, out)
                                  : readStream(device, data.runs, offset, stored, out);
}

// Unit by unit: one without a hole is stored as it is, one all holes reads
// as zeros, any other holds its bytes compressed in the clusters it has.
bool CNtfsParse::readCompressed(BlockSource* device, const NtfsData& data, uint64_t offset, uint64_t length,
                                uint8_t* out) {
  const uint64_t cluster = clusterBytes(), unitBytes = data.compressionClusters * cluster;
  std::vector<uint8_t> stored(unitBytes), expanded(unitBytes);
  while (length > 0) {
    const uint64_t unit = offset / unitBytes, inside = offset % unitBytes;
    const uint64_t take = std::min(length, unitBytes - inside);
    // The unit's clusters in VCN order, holes apart.
    uint64_t vcn = 0, have = 0;
    std::vector<SRunInfo> held;
    for (const SRunInfo& run : data.runs) {
      const uint64_t from = std::max(vcn, unit * data.compressionClusters);
      const uint64_t to = std::min(vcn + run.u64ClusterCount, (unit + 1) * data.compressionClusters);
      if (from < to && !run.IsHole()) {
        held.push_back({run.u64StartCluster + (from - vcn), to - from});
        have += to - from;
      }
      vcn += run.u64ClusterCount;
    }
    if (have == 0) {
      std::memset(out, 0, take);
    } else {
      uint64_t at = 0;
      for (const SRunInfo& run : held) {
        if (!GetSectorData(device, run.u64StartCluster * cluster, run.u64ClusterCount * cluster, stored.data() + at))
          return false;
        at += run.u64ClusterCount * cluster;
      }
      const bool whole = have == data.compressionClusters;
      if (!whole && !NtfsCompression::Expand(stored.data(), at, expanded.data(), unitBytes)) return false;
      std::memcpy(out, (whole ? stored : expanded).data() + inside, take);
    }
    out += take;
    offset += take;
    length -= take;
  }
  return true;
}

bool CNtfsParse::bitmapRuns(BlockSource* device, NtfsData& data, uint64_t& bytes) {
  if (!m_bReady || !device) return false;
  NtfsFileRecord record;
  if (!GetSectorDataAndFix(device, ntfs::kBitmapRecord, record) || record.BaseRecord() != 0) return false;
  if (!GetFileDataFrom80H20H(device, record, ntfs::kBitmapRecord, data)) return false;
  bytes = (totalClusters() + 7) / 8;  // one bit per cluster
  return data.dataSize >= bytes;
}

bool CNtfsParse::GetBitmap(BlockSource* device, UsedRunMap& runs) {
  NtfsData bitmap;
  uint64_t bytes = 0;
  if (!bitmapRuns(device, bitmap, bytes)) return false;
  UsedRunMap found;
  if (!scanBitmap(device, bitmap, bytes, found)) return false;
  runs.insert(found.begin(), found.end());
  return true;
}

bool CNtfsParse::GetFreeClusters(BlockSource* device, UsedRunMap& free) {
  NtfsData bitmap;
  uint64_t bytes = 0;
  if (!bitmapRuns(device, bitmap, bytes)) return false;
  const uint64_t clusters = totalClusters();
  UsedRunMap found;
  std::vector<uint8_t> chunk;
  uint64_t open = 0, openLength = 0, cluster = 0;
  for (uint64_t at = 0; at < bytes; at += chunk.size()) {
    chunk.resize(std::min(kBitmapChunk, bytes - at));
    if (!readData(device, bitmap, at, chunk.size(), chunk.data())) return false;
    for (size_t i = 0; i < chunk.size(); ++i) {
      for (int b = 0; b < 8 && cluster < clusters; ++b, ++cluster) {
        if (chunk[i] & (1u << b)) {
          if (openLength) found.emplace(open, openLength);
          openLength = 0;
        } else if (openLength++ == 0) {
          open = cluster;
        }
      }
    }
  }
  if (openLength) found.emplace(open, openLength);
  free.insert(found.begin(), found.end());
  return true;
}

CleanState CNtfsParse::GetCleanState(BlockSource* device) {
  NtfsFileRecord record;
  if (!m_bReady || !device) return CleanState::Unreadable;
  if (!GetSectorDataAndFix(device, ntfs::kVolumeRecord, record) || record.BaseRecord() != 0)
    return CleanState::Unreadable;
  NtfsAttribute information;
  if (readAttribute(device, record, ntfs::kVolumeRecord, {ntfs::kAttrVolumeInformation, {}}, information) !=
          NtfsFileRecord::Lookup::Found ||
      !information.resident || information.value.size() < sizeof(NtfsVolumeInformation))
    return CleanState::Unreadable;
  NtfsVolumeInformation info;
  std::memcpy(&info, information.value.data(), sizeof info);
  return info.flags & ntfs::kVolumeDirty ? CleanState::Dirty : CleanState::Clean;
}

// Each non-zero byte is a used unit; consecutive used units form one run.
bool CNtfsParse::scanBitmap(BlockSource* device, const NtfsData& data, uint64_t bytes, UsedRunMap& found) {
  std::vector<uint8_t> chunk;
  uint64_t open = 0, openLength = 0;
  for (uint64_t at = 0; at < bytes;) {
    chunk.resize(std::min(kBitmapChunk, bytes - at));
    if (!readData(device, data, at, chunk.size(), chunk.data())) return false;
    for (size_t i = 0; i < chunk.size(); ++i, ++at) {
      if (chunk[i] == 0) {
        if (openLength) found.emplace(open, openLength);
        openLength = 0;
      } else if (openLength++ == 0) {
        open = at;
      }
    }
  }
  if (openLength) found.emplace(open, openLength);
  return !found.empty();
}
