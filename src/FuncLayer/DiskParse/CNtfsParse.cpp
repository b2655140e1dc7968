#include "FuncLayer/DiskParse/CNtfsParse.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "FuncLayer/DiskParse/VolumeReader.h"

namespace {

constexpr uint64_t kBitmapChunk = 1u << 20;
constexpr uint64_t kMaxVolumeBytes = uint64_t{1} << 62;
constexpr uint64_t kMaxAttributeListBytes = 1u << 20;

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
  m_vecMftRuns.clear();
  m_mftBytes = 0;
  m_mftStored = 0;
  m_bReady = device && SetBpbInfo(device) && SetMFTRunInfo(device);
}

uint64_t CNtfsParse::clusterBytes() const {
  return uint64_t{m_sBpb.bytesPerSector} * m_sBpb.sectorsPerCluster;
}

uint64_t CNtfsParse::totalClusters() const { return m_sBpb.totalSectors / m_sBpb.sectorsPerCluster; }

bool CNtfsParse::bpbMakesSense() const {
  if (m_sBpb.signature != 0xAA55) return false;
  if (!isPowerOfTwoIn(m_sBpb.bytesPerSector, 256, 4096)) return false;
  if (!isPowerOfTwoIn(m_sBpb.sectorsPerCluster, 1, 128)) return false;
  if (m_sBpb.totalSectors == 0 || m_sBpb.totalSectors > kMaxVolumeBytes / m_sBpb.bytesPerSector) return false;
  return totalClusters() > 0 && m_sBpb.mftCluster < totalClusters() && m_recordSize % ntfs::kFixupStride == 0;
}

bool CNtfsParse::SetBpbInfo(BlockSource* device) {
  SNTFSBPB sector;
  if (!GetSectorData(device, 0, sizeof sector, &sector)) return false;
  m_sBpb = sector;
  m_recordSize = m_sBpb.sectorsPerCluster ? recordBytes(m_sBpb.clustersPerRecord, clusterBytes()) : 0;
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
  if (!GetFileDataFrom80H20H(device, record, ntfs::kMftRecord, m_vecMftRuns, m_mftBytes)) return false;
  // Records past the initialized size read as zeros: nothing is stored there.
  // Without the first piece at hand, the data size is the bound.
  m_mftStored = m_mftBytes;
  uint32_t offset = 0, length = 0;
  NtfsFileRecord::RunPiece first;
  if (record.FindAttribute(ntfs::kAttrData, offset, length) == NtfsFileRecord::Lookup::Found &&
      record.NonResidentRuns(offset, length, totalClusters(), first) && first.lowestVcn == 0)
    m_mftStored = std::min(m_mftBytes, first.initializedSize);
  return m_vecMftRuns.front().u64StartCluster == m_sBpb.mftCluster;
}

bool CNtfsParse::readStream(BlockSource* device, const std::vector<SRunInfo>& runs, uint64_t offset,
                            uint64_t length, uint8_t* out) {
  const uint64_t cluster = clusterBytes();
  uint64_t runStart = 0;  // stream offset of the current run
  for (const SRunInfo& run : runs) {
    const uint64_t runBytes = run.u64ClusterCount * cluster;
    if (length > 0 && offset < runStart + runBytes) {
      const uint64_t take = std::min(length, runStart + runBytes - offset);
      if (!GetSectorData(device, run.u64StartCluster * cluster + (offset - runStart), take, out)) return false;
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
  if (!readStream(device, m_vecMftRuns, number * m_recordSize, m_recordSize, bytes.data())) return false;
  if (!record.Load(std::move(bytes))) return false;
  const int64_t own = record.RecordNumber();
  return own < 0 || static_cast<uint64_t>(own) == number;
}

bool CNtfsParse::appendPiece(const NtfsFileRecord& record, uint32_t offset, uint32_t length,
                             std::vector<SRunInfo>& runs, uint64_t& nextVcn, uint64_t& dataSize) const {
  NtfsFileRecord::RunPiece piece;
  if (!record.NonResidentRuns(offset, length, totalClusters(), piece)) return false;
  if (piece.lowestVcn != nextVcn) return false;  // pieces must follow each other without gap or overlap
  if (piece.lowestVcn == 0) dataSize = piece.dataSize;
  nextVcn += NtfsRunList::Clusters(piece.runs);
  runs.insert(runs.end(), piece.runs.begin(), piece.runs.end());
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

bool CNtfsParse::appendListedPieces(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                    const NtfsStream& stream, std::vector<SRunInfo>& runs, uint64_t& nextVcn,
                                    uint64_t& dataSize) {
  std::vector<NtfsFileRecord::ListedAttribute> entries;
  if (!attributeList(device, record, entries)) return false;
  uint32_t offset = 0, length = 0;
  for (const NtfsFileRecord::ListedAttribute& e : entries) {
    const uint64_t holder = e.entry.record & ntfs::kRecordNumberMask;
    if (e.entry.type != stream.type || e.name != stream.name || holder == number) continue;
    NtfsFileRecord extension;
    if (!GetSectorDataAndFix(device, holder, extension) || extension.BaseRecord() != number) return false;
    if (extension.FindAttribute(stream.type, offset, length, stream.name) != NtfsFileRecord::Lookup::Found)
      return false;
    if (!appendPiece(extension, offset, length, runs, nextVcn, dataSize)) return false;
  }
  return true;
}

bool CNtfsParse::GetFileDataFrom80H20H(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                       std::vector<SRunInfo>& runs, uint64_t& dataSize, const NtfsStream& stream) {
  runs.clear();
  uint64_t nextVcn = 0;
  uint32_t offset = 0, length = 0;
  const NtfsFileRecord::Lookup data = record.FindAttribute(stream.type, offset, length, stream.name);
  if (data == NtfsFileRecord::Lookup::Damaged) return false;
  if (data == NtfsFileRecord::Lookup::Found && !appendPiece(record, offset, length, runs, nextVcn, dataSize))
    return false;
  if (!appendListedPieces(device, record, number, stream, runs, nextVcn, dataSize)) return false;
  return !runs.empty() && dataSize <= nextVcn * clusterBytes();
}

bool CNtfsParse::bitmapRuns(BlockSource* device, std::vector<SRunInfo>& runs, uint64_t& bytes) {
  if (!m_bReady || !device) return false;
  NtfsFileRecord record;
  if (!GetSectorDataAndFix(device, ntfs::kBitmapRecord, record) || record.BaseRecord() != 0) return false;
  uint64_t dataSize = 0;
  if (!GetFileDataFrom80H20H(device, record, ntfs::kBitmapRecord, runs, dataSize)) return false;
  bytes = (totalClusters() + 7) / 8;  // one bit per cluster
  return dataSize >= bytes;
}

bool CNtfsParse::GetBitmap(BlockSource* device, UsedRunMap& runs) {
  std::vector<SRunInfo> bitmap;
  uint64_t bytes = 0;
  if (!bitmapRuns(device, bitmap, bytes)) return false;
  UsedRunMap found;
  if (!scanBitmap(device, bitmap, bytes, found)) return false;
  runs.insert(found.begin(), found.end());
  return true;
}

bool CNtfsParse::GetFreeClusters(BlockSource* device, UsedRunMap& free) {
  std::vector<SRunInfo> bitmap;
  uint64_t bytes = 0;
  if (!bitmapRuns(device, bitmap, bytes)) return false;
  const uint64_t clusters = totalClusters();
  UsedRunMap found;
  std::vector<uint8_t> chunk;
  uint64_t open = 0, openLength = 0, cluster = 0;
  for (uint64_t at = 0; at < bytes; at += chunk.size()) {
    chunk.resize(std::min(kBitmapChunk, bytes - at));
    if (!readStream(device, bitmap, at, chunk.size(), chunk.data())) return false;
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
  uint32_t offset = 0, length = 0;
  std::vector<uint8_t> value;
  if (record.FindAttribute(ntfs::kAttrVolumeInformation, offset, length) != NtfsFileRecord::Lookup::Found ||
      !record.ResidentValue(offset, length, value) || value.size() < sizeof(NtfsVolumeInformation))
    return CleanState::Unreadable;
  NtfsVolumeInformation info;
  std::memcpy(&info, value.data(), sizeof info);
  return info.flags & ntfs::kVolumeDirty ? CleanState::Dirty : CleanState::Clean;
}

// Each non-zero byte is a used unit; consecutive used units form one run.
bool CNtfsParse::scanBitmap(BlockSource* device, const std::vector<SRunInfo>& runs, uint64_t bytes,
                            UsedRunMap& found) {
  std::vector<uint8_t> chunk;
  uint64_t open = 0, openLength = 0;
  for (uint64_t at = 0; at < bytes;) {
    chunk.resize(std::min(kBitmapChunk, bytes - at));
    if (!readStream(device, runs, at, chunk.size(), chunk.data())) return false;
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
