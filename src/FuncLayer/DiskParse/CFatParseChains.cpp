// CFatParse: whether every directory entry's chain agrees with the FAT.
#include <optional>
#include <vector>

#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/DiskParse/FatPages.h"

namespace {

constexpr uint64_t kReadBytes = 4u << 20;   // a folder's contiguous clusters read at once
constexpr size_t kEntryBytes = 32;
constexpr uint8_t kEndOfFolder = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kLongName = 0x0F;
constexpr uint8_t kLongNameMask = 0x3F;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kFolder = 0x10;

using Layout = CFatParse::Layout;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t{le16(p)} | uint32_t{le16(p + 2)} << 16; }

class TreeWalk {
 public:
  TreeWalk(CFatParse& parser, BlockSource* device, const Layout& l)
      : parser_(parser),
        device_(device),
        l_(l),
        fat_(
            [this](uint64_t offset, uint8_t* out, uint64_t length) {
              const uint64_t fat = l_.fatStart + uint64_t{l_.activeFat} * l_.fatSectors;
              return parser_.GetSectorData(device_, fat + offset / l_.bytesPerSector, length, out);
            },
            l.entryBytes, l.clusters + 2, l.bytesPerSector, l.entryBytes == 4 ? 0x0FFFFFFF : 0xFFFF),
        claimed_(l.clusters + 2),
        endOfChain_(l.entryBytes == 2 ? 0xFFF8 : 0x0FFFFFF8), bad_(l.entryBytes == 2 ? 0xFFF7 : 0x0FFFFFF7) {}

  MapAgreement run() {
    MapAgreement a = MapAgreement::Agrees;
    if (l_.entryBytes == 2) {
      std::vector<uint8_t> root(l_.rootSectors * l_.bytesPerSector);
      if (!parser_.GetSectorData(device_, l_.rootStart, root.size(), root.data())) return MapAgreement::Disagrees;
      bool ended = false;
      a = entries(root, ended);
    } else {
      std::vector<uint32_t> clusters;
      a = follow(l_.rootCluster, std::nullopt, &clusters);
      if (a == MapAgreement::Agrees) folders_.push_back(std::move(clusters));
    }
    while (a == MapAgreement::Agrees && !folders_.empty()) {
      const std::vector<uint32_t> clusters = std::move(folders_.back());
      folders_.pop_back();
      a = folder(clusters);
    }
    return a;
  }

 private:
  // The chain from `first`: exactly `need` clusters when a size is known.
  // Every cluster is claimed once, so a loop or a cross-link ends the walk.
  MapAgreement follow(uint32_t first, std::optional<uint64_t> need, std::vector<uint32_t>* clusters) {
    uint64_t length = 0;
    for (uint32_t cluster = first;;) {
      if (cluster < 2 || cluster > l_.clusters + 1 || claimed_[cluster]) return MapAgreement::Disagrees;
      claimed_[cluster] = true;
      if (need && ++length > *need) return MapAgreement::Disagrees;
      if (clusters) clusters->push_back(cluster);
      const std::optional<uint32_t> next = fat_.entry(cluster);
      if (!next) return MapAgreement::MapUnreadable;
      if (*next == 0 || *next == bad_) return MapAgreement::Disagrees;  // free or bad, yet in a chain
      if (*next >= endOfChain_) break;
      cluster = *next;
    }
    return !need || length == *need ? MapAgreement::Agrees : MapAgreement::Disagrees;
  }

  // `ended` is set at the end-of-folder mark; what follows it is not read.
  MapAgreement entries(const std::vector<uint8_t>& folder, bool& ended) {
    const uint64_t clusterBytes = uint64_t{l_.sectorsPerCluster} * l_.bytesPerSector;
    for (size_t at = 0; at + kEntryBytes <= folder.size(); at += kEntryBytes) {
      const uint8_t* e = folder.data() + at;
      if (e[0] == kEndOfFolder) {
        ended = true;
        break;
      }
      const uint8_t attributes = e[11];
      if (e[0] == kDeleted || (attributes & kLongNameMask) == kLongName || (attributes & kVolumeLabel)) continue;
      if (e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '))) continue;
      const uint32_t first = le16(e + 26) | (l_.entryBytes == 4 ? uint32_t{le16(e + 20)} << 16 : 0);
      MapAgreement a = MapAgreement::Agrees;
      if (attributes & kFolder) {
        std::vector<uint32_t> clusters;
        a = follow(first, std::nullopt, &clusters);
        if (a == MapAgreement::Agrees) folders_.push_back(std::move(clusters));
      } else if (const uint64_t need = (le32(e + 28) + clusterBytes - 1) / clusterBytes; need == 0) {
        if (first != 0) a = MapAgreement::Disagrees;
      } else {
        a = follow(first, need, nullptr);
      }
      if (a != MapAgreement::Agrees) return a;
    }
    return MapAgreement::Agrees;
  }

  // The entries of a folder whose chain is `clusters`, read a stretch of
  // neighbouring clusters at a time.
  MapAgreement folder(const std::vector<uint32_t>& clusters) {
    const uint64_t clusterBytes = uint64_t{l_.sectorsPerCluster} * l_.bytesPerSector;
    std::vector<uint8_t> piece;
    bool ended = false;
    for (size_t i = 0; i < clusters.size() && !ended;) {
      size_t n = 1;
      while (i + n < clusters.size() && clusters[i + n] == clusters[i] + n && (n + 1) * clusterBytes <= kReadBytes) ++n;
      piece.resize(n * clusterBytes);
      const uint64_t sector = l_.dataStart + uint64_t{clusters[i] - 2} * l_.sectorsPerCluster;
      if (!parser_.GetSectorData(device_, sector, piece.size(), piece.data())) return MapAgreement::Disagrees;
      if (MapAgreement a = entries(piece, ended); a != MapAgreement::Agrees) return a;
      i += n;
    }
    return MapAgreement::Agrees;
  }

  CFatParse& parser_;
  BlockSource* device_;
  const Layout& l_;
  FatPages fat_;
  std::vector<bool> claimed_;
  std::vector<std::vector<uint32_t>> folders_;  // found, not yet read
  const uint32_t endOfChain_;
  const uint32_t bad_;
};

}  // namespace

MapAgreement CFatParse::GetMapAgreement() {
  const std::optional<Layout> layout = GetLayout();
  if (!layout || !m_pDiskIo) return MapAgreement::MapUnreadable;
  return TreeWalk(*this, m_pDiskIo, *layout).run();
}
