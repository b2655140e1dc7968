// CExFatParse: whether every stream's clusters are marked in the bitmap.
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CExFatParse.h"
#include "FuncLayer/DiskParse/ExFatOnDisk.h"
#include "FuncLayer/DiskParse/FatPages.h"

namespace {

using namespace exfat;
constexpr uint8_t kInUse = 0x80;
constexpr uint8_t kUpcase = 0x82;
constexpr uint8_t kLabel = 0x83;
constexpr uint8_t kFile = 0x85;
constexpr uint8_t kStream = 0xC0;
constexpr uint8_t kBenignPrimary = 0xA0;    // 0xA0 .. 0xBF
constexpr uint8_t kSecondary = 0xC0;        // 0xC0 .. 0xFF
constexpr uint8_t kAllocationPossible = 0x01;
constexpr uint8_t kNoFatChain = 0x02;
constexpr uint16_t kFolderAttribute = 0x10;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t{le16(p)} | uint32_t{le16(p + 2)} << 16; }
uint64_t le64(const uint8_t* p) { return uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32; }

// Where an entry's clusters are: the fields at 20 (first cluster) and 24
// (data length) of every entry that has clusters.
struct Stream {
  uint32_t first = 0;
  uint64_t length = 0;
  bool noFatChain = false;
};

Stream streamOf(const uint8_t* e, bool noFatChain) { return {le32(e + 20), le64(e + 24), noFatChain}; }

constexpr uint8_t kFileName = 0xC1;
constexpr uint8_t kVolumeGuid = 0xA0;
constexpr uint8_t kWinCeAccessTable = 0xA2;  // 0xA0 .. 0xA2 hold no first cluster
constexpr uint8_t kVendorExtension = 0xE0;

// The generic template's flags: a primary's GeneralPrimaryFlags (bytes
// 4-5; bytes 2-3 are its set's checksum), a secondary's
// GeneralSecondaryFlags (byte 1). Bit 0: AllocationPossible, bit 1:
// NoFatChain.
uint8_t generalFlags(const uint8_t* e) { return e[0] >= kSecondary ? e[1] : e[4]; }

// Whether the entry `e` names a first cluster (at 20) and a length (at 24).
// A stream does whatever its flags say: exfat-fuse reads one flagged without
// clusters all the same. A name or a vendor extension holds other bytes
// there, as do the volume GUID, TexFAT padding and the access table; any
// other benign entry, primary or secondary, follows the generic template
// and its AllocationPossible flag.
bool namesClusters(const uint8_t* e) {
  const uint8_t type = e[0];
  if (type == kStream) return (e[1] & kAllocationPossible) || (le32(e + 20) != 0 && le64(e + 24) != 0);
  if (type == kFileName || type == kVendorExtension) return false;
  if (type >= kVolumeGuid && type <= kWinCeAccessTable) return false;
  return generalFlags(e) & kAllocationPossible;
}

Stream streamOf(const uint8_t* e) { return streamOf(e, generalFlags(e) & kNoFatChain); }

using Read = std::function<bool(uint64_t offset, uint8_t* out, uint64_t length)>;

class StreamWalk {
 public:
  StreamWalk(const CExFatParse::Layout& l, Read read, std::vector<uint8_t> bitmap)
      : l_(l),
        read_(std::move(read)),
        bitmap_(std::move(bitmap)),
        claimed_(uint64_t{l.clusterCount} + kFirstCluster),
        fat_([this](uint64_t offset, uint8_t* out, uint64_t length) { return read_(l_.fatOffset + offset, out, length); },
             4, uint64_t{l.clusterCount} + kFirstCluster, l.bytesPerSector) {}

  // `why` gets the first disagreement in words.
  MapAgreement run(std::string& why) {
    why_ = &why;
    std::vector<uint32_t> root;
    // The root folder has no size: its chain is as long as it is.
    MapAgreement a = claim({l_.rootCluster, 0, false}, &root, true);
    if (a == MapAgreement::Agrees) a = folder(root, true);
    while (a == MapAgreement::Agrees && !folders_.empty()) {
      const std::vector<uint32_t> clusters = std::move(folders_.back());
      folders_.pop_back();
      a = folder(clusters, false);
    }
    return a;
  }

 private:
  bool marked(uint32_t cluster) const {
    const uint64_t bit = cluster - kFirstCluster;
    return bitmap_[bit >> 3] & (1u << (bit & 7));
  }

  MapAgreement disagree(std::string text) {
    *why_ = std::move(text);
    return MapAgreement::Disagrees;
  }

  // Takes one cluster of a stream: inside the heap, marked, not yet taken.
  MapAgreement take(uint32_t cluster, std::vector<uint32_t>* clusters) {
    const std::string c = "cluster " + std::to_string(cluster);
    if (cluster < kFirstCluster || cluster > uint64_t{l_.clusterCount} + 1)
      return disagree("a stream leaves the cluster heap at " + c);
    if (claimed_[cluster]) return disagree(c + " is reached twice (a loop or a cross-link)");
    if (!marked(cluster)) return disagree(c + " of a stream is free in the allocation bitmap");
    claimed_[cluster] = true;
    if (clusters) clusters->push_back(cluster);
    return MapAgreement::Agrees;
  }

  // Every cluster of `s`: exactly the clusters its length needs, or with
  // `toEnd` (the root folder, which has no length) its whole FAT chain.
  MapAgreement claim(const Stream& s, std::vector<uint32_t>* clusters, bool toEnd = false) {
    const uint64_t need = toEnd ? 0 : (s.length + l_.clusterBytes - 1) / l_.clusterBytes;
    if (need == 0 && !toEnd) return MapAgreement::Agrees;
    if (s.noFatChain) {
      if (s.first < kFirstCluster || need > uint64_t{l_.clusterCount} + kFirstCluster - s.first)
        return disagree("a contiguous stream from cluster " + std::to_string(s.first) + " leaves the cluster heap");
      for (uint64_t i = 0; i < need; ++i)
        if (MapAgreement a = take(static_cast<uint32_t>(s.first + i), clusters); a != MapAgreement::Agrees) return a;
      return MapAgreement::Agrees;
    }
    uint64_t taken = 0;
    for (uint32_t cluster = s.first;;) {
      if (MapAgreement a = take(cluster, clusters); a != MapAgreement::Agrees) return a;
      if (++taken == need) return MapAgreement::Agrees;
      const std::optional<uint32_t> next = fat_.entry(cluster);
      if (!next) {
        *why_ = "the FAT cannot be read";
        return MapAgreement::MapUnreadable;
      }
      if (*next == kEndOfChain)
        return toEnd ? MapAgreement::Agrees
                     : disagree("the chain from cluster " + std::to_string(s.first) + " is shorter than its stream");
      if (*next == 0 || *next == kBadCluster)
        return disagree("the chain from cluster " + std::to_string(s.first) + " runs through a free or bad cluster");
      cluster = *next;
    }
  }

  MapAgreement folder(const std::vector<uint32_t>& clusters, bool root) {
    const std::string where = "the directory at cluster " + std::to_string(clusters.front());
    if (clusters.size() > kMaxDirectoryBytes / l_.clusterBytes + 1) return disagree(where + " is too long");
    std::vector<uint8_t> bytes(clusters.size() * l_.clusterBytes);
    for (size_t i = 0; i < clusters.size(); ++i) {
      const uint64_t at = l_.heapOffset + uint64_t{clusters[i] - kFirstCluster} * l_.clusterBytes;
      if (!read_(at, bytes.data() + i * l_.clusterBytes, l_.clusterBytes)) return disagree(where + " cannot be read");
    }
    const size_t entries = bytes.size() / kEntryBytes;
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = bytes.data() + i * kEntryBytes;
      const uint8_t type = e[0];
      if (type == kEndOfDirectory) break;
      if (!(type & kInUse) || type == kLabel) continue;
      MapAgreement a = MapAgreement::Agrees;
      if (type >= kSecondary) {
        // Outside a file's set: a benign primary's secondary, or one left
        // on its own, which a reader may still follow.
        if (namesClusters(e)) a = claim(streamOf(e), nullptr);
      } else if (type == kBitmapEntry || type == kUpcase) {
        a = root ? claim(streamOf(e, false), nullptr) : disagree(where + " holds a bitmap or up-case entry");
      } else if (type == kFile) {
        a = fileSet(bytes, i, entries);
        i += e[1];
      } else if (type >= kBenignPrimary) {
        if (namesClusters(e)) a = claim(streamOf(e), nullptr);
      } else {
        a = disagree(where + " holds a critical entry of unknown type");
      }
      if (a != MapAgreement::Agrees) return a;
    }
    return MapAgreement::Agrees;
  }

  // A file's entry set at `i`: its stream and any other secondary entry
  // with clusters. A folder's stream is kept to be walked.
  MapAgreement fileSet(const std::vector<uint8_t>& bytes, size_t i, size_t entries) {
    const uint8_t* file = bytes.data() + i * kEntryBytes;
    const size_t secondaries = file[1];
    if (secondaries < 2 || secondaries > entries - 1 - i || file[kEntryBytes] != kStream)
      return disagree("a file's entry set is damaged");
    const bool isFolder = le16(file + 4) & kFolderAttribute;
    for (size_t k = 1; k <= secondaries; ++k) {
      const uint8_t* e = file + k * kEntryBytes;
      if (!(e[0] & kInUse) || e[0] < kSecondary) return disagree("a file's entry set is damaged");
      if (!namesClusters(e)) continue;
      std::vector<uint32_t> clusters;
      const bool walk = isFolder && k == 1;
      const MapAgreement a = claim(streamOf(e), walk ? &clusters : nullptr);
      if (a != MapAgreement::Agrees) return a;
      if (walk && !clusters.empty()) folders_.push_back(std::move(clusters));
    }
    return MapAgreement::Agrees;
  }

  const CExFatParse::Layout& l_;
  Read read_;
  std::vector<uint8_t> bitmap_;
  std::vector<bool> claimed_;
  FatPages fat_;
  std::vector<std::vector<uint32_t>> folders_;  // found, not yet read
  std::string* why_ = nullptr;
};

}  // namespace

MapAgreement CExFatParse::GetMapAgreement(std::string* why) {
  std::vector<uint8_t> bitmap;
  std::string reason = "the allocation bitmap cannot be read";
  MapAgreement answer = MapAgreement::MapUnreadable;
  if (m_layout && m_pDiskIo && readBitmap(bitmap)) {
    const Read read = [this](uint64_t offset, uint8_t* out, uint64_t length) { return this->read(offset, out, length); };
    reason.clear();
    answer = StreamWalk(*m_layout, read, std::move(bitmap)).run(reason);
  }
  if (why) *why = reason;
  return answer;
}
