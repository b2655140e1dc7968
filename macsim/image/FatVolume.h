// FatVolume: root's own look at a FAT volume before it runs mmd or mcopy on
// it (RootSide). The worker may have written any bytes into the volume, and
// a tool walking a folder that spans the whole volume costs root minutes,
// so root refuses a volume no system would make before a tool runs: a boot
// record whose numbers do not hold together or name more than the disk
// holds, a folder on the way to a target longer than FAT's own limit
// (kMaxEntries entries), a cluster chain that leaves the volume or ends in
// a free cluster. Each look reads at most kMaxRead bytes of the volume.
//
// Names are matched as mtools matches them for plain ASCII (either case,
// the long name or the short one); a name with other letters is matched
// byte for byte, so a folder found only by case folding them is not looked
// at, and only the tool's processor limit bounds the tool there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace macsim {

class FatVolume {
 public:
  static constexpr uint64_t kMaxEntries = 65536;
  static constexpr uint64_t kMaxRead = uint64_t{16} << 20;

  // The volume at `offset` of `fd` (not owned), which may take no more
  // than the `limit` bytes from there; nothing, with `why`, when its boot
  // record is not a sound FAT one.
  static std::optional<FatVolume> open(int fd, uint64_t offset, uint64_t limit, std::string* why);

  // The volume's size, as its boot record gives it (within `limit`).
  uint64_t bytes() const { return volumeBytes_; }

  // Why no tool should walk to `targets` ("::/a/b"): a folder on the way
  // (the top folder, each existing folder a target passes, and the target
  // itself when it is an existing folder) is not one a system would make,
  // they are more than one look reads, or `goOn` said no before a step of
  // the walk (root's time for it is spent). "" when they are sound.
  std::string pathRefusal(const std::vector<std::string>& targets, const std::function<bool()>& goOn);

  // The files of the top folder of a staging image: their number and the
  // bytes they hold. Nothing, with `why`, when the top folder is unsound,
  // holds a folder, or its files claim more bytes than the volume has.
  struct Files {
    uint64_t count = 0, bytes = 0;
  };
  std::optional<Files> topFiles(std::string* why);

 private:
  struct Entry {
    std::string longName, shortName;
    bool folder = false;
    uint32_t cluster = 0;
    uint64_t size = 0;
  };
  using Folder = std::vector<Entry>;

  FatVolume() = default;
  bool readAt(uint64_t at, char* into, size_t n);
  std::optional<uint32_t> next(uint32_t cluster);
  // The folder whose first cluster is `cluster` (0: the top folder); why it is refused, or "".
  std::string folder(uint32_t cluster, const Folder** out);
  std::string chainBytes(uint32_t first, std::string& bytes);

  int fd_ = -1;
  uint64_t offset_ = 0, bytesPerSector_ = 0, clusterBytes_ = 0, fatAt_ = 0, rootAt_ = 0, rootBytes_ = 0, dataAt_ = 0,
           clusters_ = 0, volumeBytes_ = 0, read_ = 0;
  uint32_t rootCluster_ = 0;
  int bits_ = 0;
  std::map<uint32_t, Folder> folders_;
};

}  // namespace macsim
