// Long names on clusters of 512 bytes. A name of 226 to 255 UTF-16 units
// makes an exFAT entry set of 18 or 19 entries, which laid out in folder
// order reaches into a third cluster when it starts in the last entries of
// one. exFAT allows that, but Debian's fsck.exfat reads a folder two
// clusters at a time, calls such a set corrupt, and its repair deletes the
// file. With sets at each of the last three entries of a cluster, in the
// top folder and in a subfolder, the converted volume is clean to
// fsck.exfat, its repair changes nothing, and sleuthkit reads every name
// and byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DiskOperations/LibExFAT/ExfatError.h"
#include "FatFixture.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;

constexpr uint64_t kPerCluster = 16;  // 32-byte entries in a cluster of 512 bytes

// What the test knows of one folder: its path for mtools and the exFAT
// entries it will hold before the next file, skipped ones included.
struct Folder {
  std::string path;  // "" for the top, else "sub/"
  uint64_t filled = 0;
  uint64_t skipped = 0;
};

class Probes {
 public:
  Probes(const vctest::TempDir& dir, const Mtools& mtools) : dir_(dir), mtools_(mtools) {}

  // A file whose set takes `entries` (3 to 19): file, stream and a name
  // entry for every 15 units, its name the longest such or a shorter one.
  // A set that would reach a third cluster starts at the next one.
  void put(Folder& folder, uint64_t entries, bool longest = false) {
    const std::string tag = "p" + std::to_string(++count_) + "-";
    size_t units = longest ? 15 * (entries - 2) : entries == 3 ? tag.size() : 15 * (entries - 3) + 1 + count_ % 14;
    if (units == 128) --units;  // sleuthkit 4.11 stops at an exFAT name of 128 units, whoever wrote it
    const std::string name = folder.path + tag + std::string(units - tag.size(), 'x');
    const size_t bytes = 300 + count_ * 211;  // one cluster to a few
    const std::string source = randomFile(dir_.path(), "source", bytes, static_cast<uint32_t>(count_));
    mtools_("mcopy", {source, "::" + name});
    files_[name] = readBytes(source, 0, bytes);
    const uint64_t at = folder.filled % kPerCluster;
    if (at + entries > 2 * kPerCluster) {
      folder.skipped += kPerCluster - at;
      folder.filled += kPerCluster - at;
    }
    folder.filled += entries;
  }

  // Files of 3 to 16 entries until the folder's next entry is entry `at`
  // of a cluster; none of them moves.
  void fillTo(Folder& folder, uint64_t at) {
    uint64_t gap = (at + kPerCluster - folder.filled % kPerCluster) % kPerCluster;
    if (gap != 0 && gap < 3) gap += kPerCluster;
    if (gap > kPerCluster) {
      put(folder, gap / 2);
      gap -= gap / 2;
    }
    if (gap != 0) put(folder, gap);
    ASSERT_EQ(folder.filled % kPerCluster, at);
  }

  const std::map<std::string, std::string>& files() const { return files_; }

 private:
  const vctest::TempDir& dir_;
  const Mtools& mtools_;
  std::map<std::string, std::string> files_;  // path -> bytes
  size_t count_ = 0;
};

// mtools grows a folder of 512-byte clusters one cluster at a time and
// finds no room there for a long name's slots: the folder is first made
// long enough with short entries, which are then deleted. Deleted slots
// make no exFAT entries; mtools fills them from the folder's start.
void lengthen(const vctest::TempDir& dir, const Mtools& m, const std::string& folder) {
  const std::string empty = dir / "empty";
  mustRun({"mkdir", "-p", empty});
  std::vector<std::string> args;
  for (int i = 0; i < 400; ++i) {
    args.push_back(empty + "/G" + std::to_string(1000 + i));
    vctest::writeFile(args.back(), "");
  }
  args.push_back("::" + folder);
  m("mcopy", args);
  m("mdel", {"::" + folder + "G*"});
}

TEST(LongNameSets, NoneReachesAThirdClusterAndEveryReaderReadsThem) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  FatOptions opt;
  opt.bytes = 300ull << 20;
  opt.clusterSectors = 1;
  opt.label = "PROBES";
  makeFat32(image, opt);
  const Mtools m(image);
  lengthen(dir, m, "");
  m("mmd", {"::sub"});
  lengthen(dir, m, "sub/");
  // The top folder: allocation bitmap, up-case table, label, then "sub".
  Folder top{"", 3 + 3};
  Folder sub{"sub/", 0};
  Probes probes(dir, m);
  for (Folder* folder : {&top, &sub}) {
    for (const uint64_t entries : {18, 19}) {
      for (const uint64_t at : {13, 14, 15}) {
        probes.fillTo(*folder, at);
        probes.put(*folder, entries, at == 14);  // 240 and 255 units among them
      }
    }
    // The last cluster holds one entry: a folder sized without the
    // skipped ones would be a cluster short.
    ASSERT_GE(folder->skipped, 1u);
    probes.fillTo(*folder, 1);
  }
  std::string report;
  ASSERT_TRUE(fsckFat(image, 0, &report)) << report;

  FaultyDisk write(image);
  ASSERT_EQ(convertInPlace(image, write), EXFAT_SUCCESS);
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;
  const std::string repaired = dir / "repaired.img";
  copyImage(image, repaired);
  const auto repair = run({"fsck.exfat", "-y", repaired});
  EXPECT_TRUE(repair.ok()) << repair.out << repair.err;
  EXPECT_EQ(fileHash(repaired), fileHash(image)) << "the repair changed the volume";

  const Seen after = readVolume(image, 0, 0);
  EXPECT_EQ(after.label, "PROBES");
  EXPECT_EQ(after.files.size(), probes.files().size() + 1);
  EXPECT_EQ(after.files.count("sub"), 1u);
  for (const auto& [path, bytes] : probes.files()) {
    const auto it = after.files.find(path);
    ASSERT_NE(it, after.files.end()) << path.size() << " units: " << path;
    EXPECT_TRUE(it->second.bytes == bytes) << path;
  }
}

}  // namespace
