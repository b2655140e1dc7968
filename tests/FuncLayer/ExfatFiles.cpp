/*
 * Patches an exFAT image at byte level. The functions that change or measure the image build a
 * Volume from its boot sector and root folder, then turn cluster numbers into byte offsets with
 * it. Nothing but the image carries over between calls, so each sees what earlier ones wrote.
 * Entry sets go in at the first zero type byte of the root folder's first cluster, and a set's
 * checksum is computed after its other bytes are final.
 */
#include "FuncLayer/ExfatFiles.h"

#include <gtest/gtest.h>

#include <regex>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/VolumeFixtures.h"

namespace vctest {
namespace {

constexpr size_t kEntry = 32;

struct Volume {
  uint64_t sector = 0, cluster = 0, fatOffset = 0, heapOffset = 0;
  uint32_t clusters = 0, root = 0;
  uint32_t bitmapCluster = 0;  // the bitmap lies in one run from here (mkfs.exfat)

  explicit Volume(const std::string& image) {
    const std::string boot = readAt(image, 0, 512);
    // Both sizes are stored as shifts: 9 and 3 give 512-byte sectors and 512 << 3 = 4096-byte
    // clusters.
    sector = uint64_t{1} << uint8_t(boot[108]);
    cluster = sector << uint8_t(boot[109]);
    fatOffset = le32(boot, 80) * sector;
    heapOffset = le32(boot, 88) * sector;
    clusters = le32(boot, 92);
    root = le32(boot, 96);
    const std::string folder = readAt(image, offsetOf(root), cluster);
    for (size_t at = 0; at < folder.size(); at += kEntry)
      if (uint8_t(folder[at]) == 0x81) bitmapCluster = le32(folder, at + 20);
    EXPECT_NE(bitmapCluster, 0u) << "no allocation bitmap in the root folder";
  }
  // Cluster numbers start at 2, which lies at heapOffset itself; a smaller number would wrap
  // around in the unsigned subtraction.
  uint64_t offsetOf(uint32_t c) const { return heapOffset + uint64_t{c - 2} * cluster; }
  // One bit per cluster, lowest bit first: cluster 12 is bit 10, so byte 1 of the bitmap and bit 2
  // within it.
  uint64_t bitOffset(uint32_t c) const { return offsetOf(bitmapCluster) + (c - 2) / 8; }
};

bool used(const std::string& image, const Volume& v, uint32_t c) {
  return uint8_t(readAt(image, v.bitOffset(c), 1)[0]) & (1u << ((c - 2) % 8));
}

uint16_t upcase(char c) { return static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : uint8_t(c)); }

// The checksum of an entry set, its own field (bytes 2 and 3) left out.
uint16_t setChecksum(const std::string& set) {
  uint16_t sum = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    if (i == 2 || i == 3) continue;
    // Rotates the sum right by one bit, then adds the byte modulo 65536: a sum of 3 and a byte of
    // 0x10 give 0x8000 + 1 + 0x10 = 0x8011.
    sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + uint8_t(set[i]));
  }
  return sum;
}

// Hashes the upper-cased name as UTF-16, low byte first, so names differing only in ASCII case
// hash alike: "a" adds 0x41, then rotates and adds 0, giving 0x8020.
uint16_t nameHash(const std::string& name) {
  uint16_t hash = 0;
  for (char c : name) {
    const uint16_t u = upcase(c);
    for (uint8_t byte : {uint8_t(u & 0xFF), uint8_t(u >> 8)})
      hash = static_cast<uint16_t>(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + byte);
  }
  return hash;
}

// Builds the 96 bytes of a file, stream and name entry. The single name entry has room for 15
// UTF-16 units (2 + 15 * 2 = 32 bytes), which bounds the name.
std::string entrySet(const std::string& name, uint32_t first, uint64_t length, bool noFatChain) {
  std::string set(3 * kEntry, '\0');
  set[0] = char(0x85);
  set[1] = 2;      // a stream and one name entry
  set[4] = 0x20;   // archive
  // Created, modified and read on 1 January 2024: readers refuse a date of 0.
  for (size_t at : {8, 12, 16}) putLe32(set, at, 0x58210000);
  set[kEntry] = char(0xC0);
  set[kEntry + 1] = char(0x01 | (noFatChain ? 0x02 : 0));
  set[kEntry + 3] = static_cast<char>(name.size());
  const uint16_t hash = nameHash(name);
  set[kEntry + 4] = char(hash & 0xFF);
  set[kEntry + 5] = char(hash >> 8);
  // The valid length and the data length are the same, so no tail of the file counts as unwritten.
  putLe64(set, kEntry + 8, length);
  putLe32(set, kEntry + 20, first);
  putLe64(set, kEntry + 24, length);
  set[2 * kEntry] = char(0xC1);
  for (size_t i = 0; i < name.size(); ++i) set[2 * kEntry + 2 + 2 * i] = name[i];
  const uint16_t sum = setChecksum(set);
  set[2] = char(sum & 0xFF);
  set[3] = char(sum >> 8);
  return set;
}

}  // namespace

std::vector<uint32_t> addExfatFile(const std::string& image, const std::string& name, const std::string& bytes,
                                   ExfatChain chain) {
  EXPECT_LE(name.size(), 15u);
  const Volume v(image);
  // Rounds up: with 4096-byte clusters, 4097 bytes need 2 clusters and an empty file needs none.
  const uint64_t need = (bytes.size() + v.cluster - 1) / v.cluster;
  std::vector<uint32_t> taken;
  // The first free stretch long enough: every other cluster of it when fragmented.
  const uint64_t span = chain == ExfatChain::Fragmented ? 2 * need : need;
  // The highest cluster number is clusters + 1, so a stretch may end there but not beyond.
  for (uint32_t start = 2; start + span <= v.clusters + 2 && taken.empty(); ++start) {
    bool free = true;
    for (uint32_t c = start; c < start + span && free; ++c) free = !used(image, v, c);
    if (!free) continue;
    // Three fragmented clusters span six: from 10 they are 10, 12 and 14, and the gaps stay free.
    for (uint64_t i = 0; i < need; ++i) taken.push_back(static_cast<uint32_t>(start + (span == need ? i : 2 * i)));
  }
  EXPECT_EQ(taken.size(), need) << "no room for " << name;
  for (size_t i = 0; i < taken.size(); ++i) {
    writeAt(image, v.offsetOf(taken[i]), bytes.substr(i * v.cluster, v.cluster));
    if (chain != ExfatChain::Contiguous) {
      std::string next(4, '\0');
      // Each cluster's FAT entry names the next one and the last holds the end mark: 10 holds 12,
      // 12 holds 14, 14 holds 0xFFFFFFFF.
      putLe32(next, 0, i + 1 < taken.size() ? taken[i + 1] : 0xFFFFFFFF);
      writeAt(image, v.fatOffset + uint64_t{taken[i]} * 4, next);
    }
  }
  setExfatBitmap(image, taken, true);
  const std::string folder = readAt(image, v.offsetOf(v.root), v.cluster);
  size_t slot = 0;
  while (slot < folder.size() && folder[slot] != 0) slot += kEntry;
  EXPECT_LE(slot + 3 * kEntry, folder.size()) << "the root folder's first cluster is full";
  writeAt(image, v.offsetOf(v.root) + slot,
          entrySet(name, taken.empty() ? 0 : taken[0], bytes.size(), chain == ExfatChain::Contiguous));
  return taken;
}

void addExfatBenignSet(const std::string& image, const ExfatGenericEntry& primary,
                       const std::vector<ExfatGenericEntry>& secondaries, int parity) {
  std::string set((1 + secondaries.size()) * kEntry, '\0');
  // The flags offset differs by kind of entry, because byte 1 of a primary holds the number of
  // secondaries.
  const auto put = [&](size_t at, const ExfatGenericEntry& e, size_t flagsAt) {
    set[at] = static_cast<char>(e.type);
    set[at + flagsAt] = static_cast<char>(e.flags);
    putLe32(set, at + 20, e.first);
    putLe64(set, at + 24, e.length);
  };
  put(0, primary, 4);  // a primary's GeneralPrimaryFlags
  set[1] = static_cast<char>(secondaries.size());
  for (size_t i = 0; i < secondaries.size(); ++i) put((i + 1) * kEntry, secondaries[i], 1);
  // The checksum's lowest bit follows from all the other bytes, so byte 6 is varied until the sum
  // ends as asked. `parity` has to be 0 or 1 to match.
  for (int custom = 0; custom < 256; ++custom) {
    set[6] = static_cast<char>(custom);  // a byte of the entry's own
    const uint16_t sum = setChecksum(set);
    if ((sum & 1) != parity) continue;
    set[2] = char(sum & 0xFF);
    set[3] = char(sum >> 8);
    break;
  }
  const Volume v(image);
  const std::string folder = readAt(image, v.offsetOf(v.root), v.cluster);
  size_t slot = 0;
  while (slot < folder.size() && folder[slot] != 0) slot += kEntry;
  // Returns from this function on failure, so a set that does not fit is not written.
  ASSERT_LE(slot + set.size(), folder.size()) << "the root folder's first cluster is full";
  writeAt(image, v.offsetOf(v.root) + slot, set);
}

std::vector<uint32_t> freeExfatClusters(const std::string& image, uint32_t count) {
  const Volume v(image);
  std::vector<uint32_t> run;
  for (uint32_t c = 2; c < v.clusters + 2 && run.size() < count; ++c) {
    // A used cluster starts the count over: for a count of 3 with only 4 used among 2 to 7, the
    // answer is 5, 6, 7. Nothing is marked, so a second call gives the same run until the bitmap
    // changes.
    if (used(image, v, c)) run.clear();
    else run.push_back(c);
  }
  EXPECT_EQ(run.size(), count) << "no free run of " << count;
  return run;
}

uint64_t exfatClusterBytes(const std::string& image) { return Volume(image).cluster; }

void clearExfatAllocationFlag(const std::string& image, const std::string& name) {
  const Volume v(image);
  const std::string folder = readAt(image, v.offsetOf(v.root), v.cluster);
  for (size_t at = 0; at + 3 * kEntry <= folder.size(); at += kEntry) {
    if (uint8_t(folder[at]) != 0x85) continue;
    // Byte 1 counts the secondaries, so a value of 2 makes a set of 96 bytes; the checksum below
    // has to cover them all.
    std::string set = folder.substr(at, (1 + size_t(uint8_t(folder[at + 1]))) * kEntry);
    if (set.size() < 3 * kEntry || uint8_t(set[kEntry + 3]) != name.size()) continue;
    std::string stored;
    // Takes the low byte of each UTF-16 unit, so the comparison is for ASCII names and minds case.
    for (size_t i = 0; i < name.size(); ++i) stored += set[2 * kEntry + 2 + 2 * i];
    if (stored != name) continue;
    set[kEntry + 1] = static_cast<char>(uint8_t(set[kEntry + 1]) & ~0x01);
    const uint16_t sum = setChecksum(set);
    set[2] = char(sum & 0xFF);
    set[3] = char(sum >> 8);
    writeAt(image, v.offsetOf(v.root) + at, set);
    return;
  }
  ADD_FAILURE() << name << " is not in the root folder";
}

void setExfatBitmap(const std::string& image, const std::vector<uint32_t>& clusters, bool on) {
  const Volume v(image);
  for (uint32_t c : clusters) {
    // Read afresh for each cluster, since neighbours share a byte: 10 and 11 both lie in byte 1,
    // and the second write must keep the first one's bit.
    std::string byte = readAt(image, v.bitOffset(c), 1);
    const auto bit = static_cast<uint8_t>(1u << ((c - 2) % 8));
    byte[0] = static_cast<char>(on ? uint8_t(byte[0]) | bit : uint8_t(byte[0]) & ~bit);
    writeAt(image, v.bitOffset(c), byte);
  }
}

bool fsckExfatPasses(const std::string& image) { return runToolStdout({"fsck.exfat", "-n", image}).status == 0; }

std::string exfatFile(const std::string& image, const std::string& name) {
  const std::string listing = runToolStdout({"fls", image}).out;
  std::smatch m;
  // The captured number is the file's address in the fls listing, which icat takes to print the
  // contents.
  if (!std::regex_search(listing, m, std::regex("r/r ([0-9]+):\\s+" + name + "\\n"))) {
    ADD_FAILURE() << name << " not listed:\n" << listing;
    return {};
  }
  return runToolStdout({"icat", image, m[1].str()}).out;
}

}  // namespace vctest
