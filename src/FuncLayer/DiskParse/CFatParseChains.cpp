// CFatParse: whether every directory entry's chain agrees with the FAT.
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CFatParse.h"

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
        fat_(parser.ActiveFat(device, l)),
        claimed_(l.clusters + 2),
        endOfChain_(l.entryBytes == 2 ? 0xFFF8 : 0x0FFFFFF8), bad_(l.entryBytes == 2 ? 0xFFF7 : 0x0FFFFFF7) {}

  // `why` gets the first disagreement in words.
  MapAgreement run(std::string& why) {
    why_ = &why;
    MapAgreement a = MapAgreement::Agrees;
    if (l_.entryBytes == 2) {
      std::vector<uint8_t> root(l_.rootSectors * l_.bytesPerSector);
      if (!parser_.GetSectorData(device_, l_.rootStart, root.size(), root.data()))
        return disagree("the root directory cannot be read");
      a = entries(root);
    } else {
      std::vector<uint32_t> clusters;
      a = follow(l_.rootCluster, 0, &clusters);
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
  MapAgreement disagree(std::string text) {
    *why_ = std::move(text);
    return MapAgreement::Disagrees;
  }

  // The chain from `first`, at least `need` clusters long when a size is
  // known (the clusters past a file's end are marked used, so nothing is
  // lost for a writer). Every cluster is claimed once, so a loop or a
  // cross-link ends the walk.
  MapAgreement follow(uint32_t first, uint64_t need, std::vector<uint32_t>* clusters) {
    const std::string from = std::to_string(first);
    uint64_t length = 0;
    for (uint32_t cluster = first;;) {
      if (cluster < 2 || cluster > l_.clusters + 1)
        return disagree("the chain from cluster " + from + " leaves the volume at " + std::to_string(cluster));
      if (claimed_[cluster])
        return disagree("cluster " + std::to_string(cluster) + " is reached twice (a loop or a cross-link, from cluster " +
                        from + ")");
      claimed_[cluster] = true;
      ++length;
      if (clusters) clusters->push_back(cluster);
      const std::optional<uint32_t> next = fat_.entry(cluster);
      if (!next) {
        *why_ = "the FAT cannot be read";
        return MapAgreement::MapUnreadable;
      }
      if (*next == 0 || *next == bad_) return disagree("the chain from cluster " + from + " runs through a free or bad cluster");
      if (*next >= endOfChain_) break;
      cluster = *next;
    }
    if (length < need) return disagree("the chain from cluster " + from + " is shorter than its file");
    return MapAgreement::Agrees;
  }

  // Every slot is read: Windows stops at the end-of-folder mark, but the
  // Linux driver, fsck.fat and sleuthkit list live entries behind it.
  MapAgreement entries(const std::vector<uint8_t>& folder) {
    const uint64_t clusterBytes = uint64_t{l_.sectorsPerCluster} * l_.bytesPerSector;
    for (size_t at = 0; at + kEntryBytes <= folder.size(); at += kEntryBytes) {
      const uint8_t* e = folder.data() + at;
      const uint8_t attributes = e[11];
      if (e[0] == kEndOfFolder || e[0] == kDeleted) continue;
      if ((attributes & kLongNameMask) == kLongName || (attributes & kVolumeLabel)) continue;
      if (e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '))) continue;
      const uint32_t first = le16(e + 26) | (l_.entryBytes == 4 ? uint32_t{le16(e + 20)} << 16 : 0);
      MapAgreement a = MapAgreement::Agrees;
      const uint32_t size = le32(e + 28);
      if (attributes & kFolder) {
        std::vector<uint32_t> clusters;
        a = first == 0 ? disagree("a directory points at cluster 0") : follow(first, 0, &clusters);
        if (a == MapAgreement::Agrees) folders_.push_back(std::move(clusters));
      } else if (first != 0) {
        a = follow(first, (size + clusterBytes - 1) / clusterBytes, nullptr);
      } else if (size != 0) {
        a = disagree("a file of " + std::to_string(size) + " bytes has no cluster");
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
    for (size_t i = 0; i < clusters.size();) {
      size_t n = 1;
      while (i + n < clusters.size() && clusters[i + n] == clusters[i] + n && (n + 1) * clusterBytes <= kReadBytes) ++n;
      piece.resize(n * clusterBytes);
      const uint64_t sector = l_.dataStart + uint64_t{clusters[i] - 2} * l_.sectorsPerCluster;
      if (!parser_.GetSectorData(device_, sector, piece.size(), piece.data()))
        return disagree("the directory at cluster " + std::to_string(clusters.front()) + " cannot be read");
      if (MapAgreement a = entries(piece); a != MapAgreement::Agrees) return a;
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
  std::string* why_ = nullptr;
};

}  // namespace

MapAgreement CFatParse::GetMapAgreement(std::string* why) {
  std::string reason;
  const std::optional<Layout> layout = GetLayout();
  const MapAgreement a = layout && m_pDiskIo ? TreeWalk(*this, m_pDiskIo, *layout).run(reason) : MapAgreement::MapUnreadable;
  if (why) *why = reason;
  return a;
}
