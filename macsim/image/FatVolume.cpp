/*
 * Reads the folders of a FAT12, FAT16 or FAT32 volume from a descriptor, to tell whether the
 * folders along given paths can be walked and how many files and bytes the top folder claims.
 * open() checks the boot record and fixes the layout that the cluster bounds of the later methods
 * rest on. folder() loads a folder through chainBytes() and next() and keeps it in folders_ by its
 * first cluster, so paths with a common parent read it once. read_ adds up the bytes asked for
 * over the object's life, and folder reads are refused once they would pass kMaxRead.
 */
#include "image/FatVolume.h"

#include <unistd.h>

#include <cerrno>

#include "image/OnDisk.h"
#include "image/WholeIo.h"

namespace macsim {
namespace {

using OnDisk::le;
constexpr size_t kEntry = 32;
// A long-name piece carries the label bit among its four attribute bits (0x0F includes 0x08), so
// folder() has to test for long names before labels.
constexpr uint8_t kLongName = 0x0F, kFolder = 0x10, kLabel = 0x08;

// Zero is refused too, so the sector and cluster sizes checked with it can be divided by.
bool powerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

// Folds ASCII letters only; other bytes of a name must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Two empty names do not match: an entry without a long name has an empty one, which must not
// count as a hit.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Splits the code point into six-bit groups under a lead byte: U+00E9 becomes C3 A9. A lone
// surrogate is written as three bytes like any other value below 0x10000.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Stops at the first zero unit, which ends a name inside its last piece. A surrogate pair is
// joined first: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
std::string utf8(const std::vector<uint16_t>& units) {
  std::string out;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    appendUtf8(out, c);
  }
  return out;
}

// The long name's pieces as they come, last piece first: each holds 13
// UTF-16 units at fixed places of its entry.
class LongName {
 public:
  // The low five bits number the piece from 1, and 0x40 marks the last piece, which comes first
  // and sizes the buffer. First byte 0x42 makes room for 26 units and fills 13 to 25; the piece
  // 0x01 then fills 0 to 12.
  void add(const std::string& e) {
    const unsigned seq = static_cast<unsigned char>(e[0]) & 0x1F;
    if (static_cast<unsigned char>(e[0]) & 0x40) units_.assign(seq * 13, 0);
    // A piece that does not fit drops the whole name. The buffer is then empty, so the pieces
    // after it are dropped too until another one with 0x40 begins a new name.
    if (seq == 0 || seq * 13 > units_.size()) return clear();
    // Byte places of the 13 units; the gaps between them hold the entry's attribute, checksum and
    // cluster fields.
    static constexpr size_t kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (size_t i = 0; i < 13; ++i) units_[(seq - 1) * 13 + i] = static_cast<uint16_t>(le(e, kPlaces[i], 2));
  }
  void clear() { units_.clear(); }
  // Empties the buffer as it hands the name out, so the next entry cannot inherit it.
  std::string take() {
    std::string name = utf8(units_);
    clear();
    return name;
  }

 private:
  std::vector<uint16_t> units_;
};

// Turns the space-padded 8+3 form into a plain name: "README  TXT" with both case flags set
// becomes "readme.txt".
std::string shortName(const std::string& e) {
  std::string base = e.substr(0, 8), ext = e.substr(8, 3);
  // 0x05 stands for a real first byte 0xE5, which would otherwise mark the entry as deleted.
  if (!base.empty() && static_cast<unsigned char>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  // Byte 12 tells that the base (0x08) or the extension (0x10) is to be shown in lower case.
  const unsigned flags = static_cast<unsigned char>(e[12]);
  for (char& c : base) c = flags & 0x08 ? lower(c) : c;
  for (char& c : ext) c = flags & 0x10 ? lower(c) : c;
  return ext.empty() ? base : base + "." + ext;
}

// Empty parts are skipped: "::/a//b" gives a and b, and "::/" gives no parts, which means the top
// folder itself.
std::vector<std::string> components(const std::string& target) {
  std::vector<std::string> parts;
  std::string rest = target.rfind("::/", 0) == 0 ? target.substr(3) : target;
  for (size_t at = 0; at <= rest.size();) {
    const size_t slash = std::min(rest.find('/', at), rest.size());
    if (slash > at) parts.push_back(rest.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

}  // namespace

// `limit` is the room in bytes counted from `offset`, not from the start of the disk. `why` must
// not be null, as each refusal writes to it.
std::optional<FatVolume> FatVolume::open(int fd, uint64_t offset, uint64_t limit, std::string* why) {
  FatVolume v;
  v.fd_ = fd;
  v.offset_ = offset;
  std::string boot(512, '\0');
  const auto refuse = [&](const std::string& text) {
    *why = text;
    return std::nullopt;
  };
  if (limit < boot.size() || !v.readAt(offset, boot.data(), boot.size())) return refuse("no FAT volume there");
  const uint64_t bps = le(boot, 11, 2), spc = static_cast<unsigned char>(boot[13]), reserved = le(boot, 14, 2),
                 fats = static_cast<unsigned char>(boot[16]), rootEntries = le(boot, 17, 2);
  // The 16-bit field holds the sector count when it fits; a zero there sends the reader to the
  // 32-bit field. The FAT's size below works the same way.
  const uint64_t total = le(boot, 19, 2) ? le(boot, 19, 2) : le(boot, 32, 4);
  const uint64_t fatSize = le(boot, 22, 2) ? le(boot, 22, 2) : le(boot, 36, 4);
  // These bounds keep the divisors below from being zero and the 64-bit products from overflowing.
  if (bps < 512 || bps > 4096 || !powerOfTwo(bps) || !powerOfTwo(spc) || spc * bps > (256u << 10) || reserved == 0 ||
      fats == 0 || fats > 4 || total == 0 || fatSize == 0) {
    return refuse("a FAT boot record whose numbers do not hold together");
  }
  // The fixed top folder is rounded up to whole sectors: 512 entries of 32 bytes take 32 sectors
  // of 512. With rootEntries 0, as on FAT32, it takes none.
  const uint64_t rootSectors = (rootEntries * kEntry + bps - 1) / bps, dataStart = reserved + fats * fatSize + rootSectors;
  if (total > limit / bps) return refuse("a FAT volume larger than its disk");
  // Must hold before the subtraction below, which would wrap around otherwise.
  if (dataStart >= total) return refuse("a FAT boot record whose numbers do not hold together");
  v.clusters_ = (total - dataStart) / spc;
  // The cluster count alone decides the width: 4084 is still FAT12, 4085 is FAT16, and 65525 is
  // FAT32.
  v.bits_ = v.clusters_ < 4085 ? 12 : v.clusters_ < 65525 ? 16 : 32;
  v.rootCluster_ = static_cast<uint32_t>(le(boot, 44, 4));
  const bool fixedRoot = v.bits_ != 32;
  // FAT12 and FAT16 need a fixed top folder, FAT32 needs a start cluster within the volume
  // instead. The FAT must also hold an entry for each cluster plus two reserved ones, which keeps
  // next() inside it: 4085 clusters of 16 bits need 4087 * 2 = 8174 bytes, so 16 sectors of 512.
  if ((fixedRoot ? rootEntries == 0 : rootEntries != 0 || v.rootCluster_ < 2 || v.rootCluster_ >= v.clusters_ + 2) ||
      fatSize * bps < ((v.clusters_ + 2) * static_cast<uint64_t>(v.bits_) + 7) / 8) {
    return refuse("a FAT boot record whose numbers do not hold together");
  }
  v.bytesPerSector_ = bps;
  v.clusterBytes_ = spc * bps;
  v.fatAt_ = offset + reserved * bps;
  v.rootAt_ = v.fatAt_ + fats * fatSize * bps;
  v.rootBytes_ = rootEntries * kEntry;
  v.dataAt_ = offset + dataStart * bps;
  v.volumeBytes_ = total * bps;
  return v;
}

// Counts the bytes before reading, so a failed read uses up the allowance as well. The limit
// itself is checked by the callers.
bool FatVolume::readAt(uint64_t at, char* into, size_t n) {
  read_ += n;
  return WholeIo::read(fd_, into, n, at);
}

// Gives the following cluster, 0 at the end of the chain, or nothing when the entry is unreadable
// or names no usable cluster. Zero can mean the end because data clusters start at 2.
std::optional<uint32_t> FatVolume::next(uint32_t cluster) {
  char raw[4] = {};
  // A FAT12 entry takes one and a half bytes: cluster 5 starts at byte 7 and, being odd, has the
  // upper 12 bits of the two bytes read there.
  const uint64_t at = bits_ == 12 ? cluster * uint64_t{3} / 2 : cluster * static_cast<uint64_t>(bits_ / 8);
  if (!readAt(fatAt_ + at, raw, bits_ == 32 ? 4 : 2)) return std::nullopt;
  const std::string bytes(raw, 4);
  uint32_t value = static_cast<uint32_t>(bits_ == 32 ? le(bytes, 0, 4) & 0x0FFFFFFF : le(bytes, 0, 2));
  if (bits_ == 12) value = cluster & 1 ? value >> 4 : value & 0xFFF;
  const uint32_t end = bits_ == 12 ? 0xFF8 : bits_ == 16 ? 0xFFF8 : 0x0FFFFFF8;
  if (value >= end) return 0;
  if (value < 2 || value >= clusters_ + 2) return std::nullopt;
  return value;
}

// Appends the chain's clusters to `bytes` and returns the refusal, or an empty text. A chain that
// loops back is not recognised as such; it ends at the entry limit, since each step adds a
// cluster.
std::string FatVolume::chainBytes(uint32_t first, std::string& bytes) {
  for (uint32_t cluster = first; cluster != 0;) {
    if (cluster < 2 || cluster >= clusters_ + 2) return "a FAT folder whose cluster chain leaves the volume";
    // Both limits are checked before the buffer grows, so a bad chain cannot claim more memory
    // than they allow.
    if (bytes.size() + clusterBytes_ > kMaxEntries * kEntry) return "a FAT folder longer than 65,536 entries";
    if (read_ + clusterBytes_ > kMaxRead) return "FAT folders larger than root reads for one request";
    const size_t at = bytes.size();
    bytes.resize(at + clusterBytes_);
    if (!readAt(dataAt_ + (cluster - 2) * clusterBytes_, bytes.data() + at, clusterBytes_)) return "a FAT folder that cannot be read";
    const auto following = next(cluster);
    if (!following) return "a FAT folder whose cluster chain is broken";
    cluster = *following;
  }
  return {};
}

// Cluster 0 asks for the top folder on every width. `*out` points at the copy that folders_ owns
// and is set only when the returned text is empty.
std::string FatVolume::folder(uint32_t cluster, const Folder** out) {
  if (const auto it = folders_.find(cluster); it != folders_.end()) {
    *out = &it->second;
    return {};
  }
  std::string bytes;
  // On FAT12 and FAT16 the top folder lies in a fixed area ahead of the clusters and has no chain
  // to follow.
  if (cluster == 0 && bits_ != 32) {
    if (read_ + rootBytes_ > kMaxRead) return "FAT folders larger than root reads for one request";
    bytes.resize(rootBytes_);
    if (!readAt(rootAt_, bytes.data(), bytes.size())) return "a FAT folder that cannot be read";
  } else if (std::string why = chainBytes(cluster == 0 ? rootCluster_ : cluster, bytes); !why.empty()) {
    return why;
  }
  Folder entries;
  LongName longName;
  for (size_t at = 0; at + kEntry <= bytes.size(); at += kEntry) {
    const std::string e = bytes.substr(at, kEntry);
    const unsigned first = static_cast<unsigned char>(e[0]), attributes = static_cast<unsigned char>(e[11]);
    // A zero first byte ends the folder; whatever lies behind it is not looked at.
    if (first == 0) break;
    if (first == 0xE5) {
      // The pieces collected so far belonged to the deleted entry and must not name the next one.
      longName.clear();
    } else if ((attributes & 0x3F) == kLongName) {
      longName.add(e);
    } else if ((attributes & kLabel) && !(attributes & kFolder)) {
      longName.clear();
    } else {
      // The cluster's upper half counts on FAT32 only: upper 1 and lower 2 give 65538, while the
      // narrower widths would take just the 2.
      Entry entry{longName.take(), shortName(e), (attributes & kFolder) != 0,
                  static_cast<uint32_t>((bits_ == 32 ? le(e, 20, 2) << 16 : 0) | le(e, 26, 2)), le(e, 28, 4)};
      // The links to the folder itself and its parent are left out, so a walk goes downwards only.
      if (entry.shortName != "." && entry.shortName != "..") entries.push_back(std::move(entry));
    }
  }
  *out = &folders_.emplace(cluster, std::move(entries)).first->second;
  return {};
}

// Loads each folder along each target and returns the first refusal met; an empty text means the
// walk found nothing wrong, not that the target exists. goOn() is asked once per path part, before
// its lookup.
std::string FatVolume::pathRefusal(const std::vector<std::string>& targets, const std::function<bool()>& goOn) {
  constexpr char kSpent[] = "a walk of the FAT volume longer than root's time for the call";
  for (const std::string& target : targets) {
    const Folder* current = nullptr;
    if (std::string why = folder(0, &current); !why.empty()) return why;
    for (const std::string& name : components(target)) {
      if (!goOn()) return kSpent;
      const Entry* found = nullptr;
      for (const Entry& e : *current) {
        if (e.folder && (sameName(e.longName, name) || sameName(e.shortName, name))) found = &e;
      }
      // A part that does not exist is no refusal: nothing below it is on the volume yet, so there
      // is nothing more to read for this target.
      if (!found) break;
      if (std::string why = folder(found->cluster, &current); !why.empty()) return why;
    }
  }
  return {};
}

// Labels and deleted entries are already gone from what folder() returns, so each remaining entry
// is a file or a reason to refuse.
std::optional<FatVolume::Files> FatVolume::topFiles(std::string* why) {
  const Folder* top = nullptr;
  *why = folder(0, &top);
  if (!why->empty()) return std::nullopt;
  Files files;
  for (const Entry& e : *top) {
    if (e.folder) {
      *why = "a staging image that holds a folder";
      return std::nullopt;
    }
    ++files.count;
    files.bytes += e.size;
  }
  // The sizes are what the entries claim, with no cluster chain followed to confirm them, so their
  // sum is held against the size of the volume.
  if (files.bytes > volumeBytes_) {
    *why = "a staging image whose files claim more bytes than it holds";
    return std::nullopt;
  }
  return files;
}

}  // namespace macsim
