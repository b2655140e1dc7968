// The layout a disk clone asks the disk tool for, and the pairing of the
// target's new partitions with the source's.
#include "FuncLayer/LibDiskClone/CloneLayout.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;
constexpr uint64_t MiB = 1ull << 20;

// Builds a record from the five fields these tests set; the others keep their defaults.
ocsPartitionInfo part(const std::string& id, const std::string& name, const std::string& type, uint64_t offset,
                      uint64_t size) {
  ocsPartitionInfo p;
  p.identifier = id;
  p.partitionName = name;
  p.partitionType = type;
  p.partitionOffset = offset;
  p.partitionSize = size;
  return p;
}

const ocsPartitionInfo kEfi = part("disk2s1", "EFI", "MS-DOS (FAT32)", 20480, 200 * MiB);

// Sorts the source before the layout is made. A refused layout comes back as the one word
// (refused), so a case can expect a refusal in the same table as the argument lists.
Args argsFor(const std::vector<ocsPartitionInfo>& source, const std::string& map, uint64_t targetSize) {
  const auto plan = CloneLayout::make(CloneLayout::ordered(source), map, targetSize);
  return plan ? plan->arguments("disk4") : Args{"(refused)"};
}

TEST(CloneLayout, ArgumentsFollowTheSourceInDiskOrder) {
  // Only the second case uses this: 220 - 20 + 1000 + 400 puts the target's end at 20480 + 1600
  // MiB. The container ends at 20480 + 1200 MiB and grows by 200, so 200 MiB stay over, and that
  // is not enough for a free-space entry.
  const uint64_t container = 220 * MiB;
  const auto apfs = part("disk3", "Container", "container", 20480 + 200 * MiB, 1000 * MiB);
  struct Case {
    const char* what;
    std::vector<ocsPartitionInfo> source;
    std::string map;
    uint64_t targetSize;
    Args expected;
  };
  // On GPT an entry runs up to the next partition's offset: disk2s2 has 50 MiB at 300 MiB and its
  // neighbour starts at 400, so it gets 100. The last one gets 200 MiB more than its own size if
  // the target has room. With 1100 MiB left, 1000 + 200 does not fit and it takes 1100; BitLocker
  // at 600 of 800 MiB takes 200. On MBR, DATA keeps its 30 MiB though 40 are left.
  const std::vector<Case> cases = {
      {"EFI and a container onto a much larger disk: the container plus 200 MiB, then the rest",
       {kEfi, apfs}, "GUID_partition_scheme", 4000 * MiB,
       {"partitionDisk", "disk4", "GPT", "APFS", "tmp", std::to_string(1000 * MiB + 200 * MiB) + "B", "%Apple_HFS%",
        "%noformat%", "0"}},
      {"exactly 400 MiB beyond the last partition: no free space",
       {kEfi, apfs}, "GUID_partition_scheme", 20480 + container - 20 * MiB + 1000 * MiB + 400 * MiB,
       {"partitionDisk", "disk4", "GPT", "APFS", "tmp", std::to_string(1200 * MiB) + "B"}},
      {"the last partition plus 200 MiB does not fit: it takes the rest",
       {kEfi, apfs}, "GUID_partition_scheme", 20480 + 200 * MiB + 1100 * MiB,
       {"partitionDisk", "disk4", "GPT", "APFS", "tmp", std::to_string(1100 * MiB) + "B"}},
      {"names, formats, gaps and placeholders",
       {kEfi, part("disk2s2", "", "MS-DOS (FAT32)", 300 * MiB, 50 * MiB),
        part("disk2s3", "Mac", "Mac OS Extended (Journaled)", 400 * MiB, 100 * MiB),
        part("disk2s4", "Win", "Windows NT File System (NTFS)", 500 * MiB, 100 * MiB),
        part("disk2s5", "Locked", "BitLocker", 600 * MiB, 100 * MiB)},
       "GUID_partition_scheme", 800 * MiB,
       {"partitionDisk", "disk4", "GPT", "FAT32", "%noformat%", std::to_string(100 * MiB) + "B", "JHFS+", "Mac",
        std::to_string(100 * MiB) + "B", "ExFAT", "tmp", std::to_string(100 * MiB) + "B", "ExFAT", "tmp",
        std::to_string(200 * MiB) + "B"}},
      {"MBR: every partition its own size; a partition named EFI gives no entry",
       {part("disk2s1", "EFI", "MS-DOS (FAT32)", MiB, 10 * MiB), part("disk2s2", "DATA", "ExFAT", 20 * MiB, 30 * MiB)},
       "FDisk_partition_scheme", 60 * MiB,
       {"partitionDisk", "disk4", "MBR", "ExFAT", "DATA", std::to_string(30 * MiB) + "B"}},
      {"MBR with four partitions: no fifth for the free space",
       {part("a", "A", "ExFAT", MiB, MiB), part("b", "B", "ExFAT", 2 * MiB, MiB), part("c", "C", "ExFAT", 3 * MiB, MiB),
        part("d", "D", "ExFAT", 4 * MiB, MiB)},
       "FDisk_partition_scheme", 1000 * MiB,
       {"partitionDisk", "disk4", "MBR", "ExFAT", "A", "1048576B", "ExFAT", "B", "1048576B", "ExFAT", "C", "1048576B",
        "ExFAT", "D", "1048576B"}},
      {"no partition: the head alone", {}, "GUID_partition_scheme", 100 * MiB, {"partitionDisk", "disk4", "GPT"}},
      {"a map the disk tool does not know", {kEfi}, "weird", 100 * MiB, {"partitionDisk", "disk4", "UNKNOWN"}},
      {"a partition at the target's end", {kEfi, apfs}, "GUID_partition_scheme", 20480 + 200 * MiB, {"(refused)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(argsFor(c.source, c.map, c.targetSize), c.expected) << c.what;
}

// An NTFS volume that will not be grown to fill a larger partition keeps its
// own partition's size, in the middle (without the gap after it) and last
// (without the 200 MiB); one that will grow takes them as any partition does.
TEST(CloneLayout, NtfsThatWillNotGrowKeepsItsOwnSize) {
  const std::vector<ocsPartitionInfo> source = {
      kEfi, part("disk2s2", "Win", "Windows NT File System (NTFS)", 300 * MiB, 90 * MiB),
      part("disk2s3", "DATA", "MS-DOS (FAT32)", 400 * MiB, 50 * MiB),
      part("disk2s4", "Games", "Windows NT File System (NTFS)", 500 * MiB, 100 * MiB)};
  // Gives sizes in whole MiB next to the growth mark, which only NTFS entries carry in the results
  // below.
  const auto sizes = [](const CloneLayout::Plan& plan) {
    std::vector<std::pair<uint64_t, bool>> out;
    for (const auto& e : plan.entries) out.emplace_back(e.size / MiB, e.growsNtfs);
    return out;
  };
  using Sizes = std::vector<std::pair<uint64_t, bool>>;
  // Win will not grow and keeps 90 MiB instead of the 100 up to DATA. Games starts at 500 of 700
  // MiB, where 100 + 200 does not fit, so it takes the remaining 200.
  const auto grows = CloneLayout::make(source, "GUID_partition_scheme", 700 * MiB,
                                       [](const ocsPartitionInfo& p) { return p.partitionName == "Games"; });
  ASSERT_TRUE(grows);
  EXPECT_EQ(sizes(*grows), (Sizes{{90, false}, {100, false}, {200, true}}));
  // Games now keeps its 100 MiB, while DATA still gets the 50 MiB gap behind it, since the
  // judgement concerns NTFS alone.
  const auto none = CloneLayout::make(source, "GUID_partition_scheme", 700 * MiB,
                                      [](const ocsPartitionInfo&) { return false; });
  ASSERT_TRUE(none);
  EXPECT_EQ(sizes(*none), (Sizes{{90, false}, {100, false}, {100, false}}));
  EXPECT_EQ(sizes(*CloneLayout::make(source, "GUID_partition_scheme", 700 * MiB)),
            (Sizes{{100, true}, {100, false}, {200, true}}))
      << "without a judgement every NTFS volume grows";
}

TEST(CloneLayout, FormatNamesOfTheDiskTool) {
  // Some names begin with another whole name, as Mac OS Extended (Journaled) does with Mac OS
  // Extended, so a match on the beginning would give the wrong format. An empty type gives an
  // empty format, not a default.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"MS-DOS (FAT32)", "FAT32"}, {"MS-DOS (FAT16)", "MS-DOS FAT16"}, {"MS-DOS (FAT12)", "MS-DOS FAT12"},
      {"MS-DOS (FAT)", "MS-DOS FAT"}, {"APFS (Case-sensitive)", "APFSX"}, {"Apple_HFS", "HFS"}, {"Apple_APFS", "APFS"},
      {"Mac OS Extended", "HFS+"}, {"Mac OS Extended (Case-sensitive)", "HFSX"},
      {"Mac OS Extended (Case-sensitive, Journaled)", "JHFSX"}, {"Mac OS Extended (Journaled)", "JHFS+"},
      {"ExFAT", "ExFAT"}, {"", ""}};
  for (const auto& [type, format] : table) EXPECT_EQ(CloneLayout::fsConvert(type), format) << type;
  EXPECT_EQ(CloneLayout::partitionMapConvert("GUID_partition_scheme"), "GPT");
  EXPECT_EQ(CloneLayout::partitionMapConvert("FDisk_partition_scheme"), "MBR");
  EXPECT_EQ(CloneLayout::partitionMapConvert("Apple_partition_scheme"), "APM");
  // An empty map name gets the same word as one it does not know.
  EXPECT_EQ(CloneLayout::partitionMapConvert(""), "UNKNOWN");
}

// The target's records as the device layer lists them: the disk tool's EFI
// first on GPT, a record of another kind (empty), the free-space partition.
TEST(CloneLayout, PairsByTheLayoutNotByListPosition) {
  // A hidden partition without a name between EFI and data, then an MBR-less
  // source order the device layer does not keep.
  const std::vector<ocsPartitionInfo> source = CloneLayout::ordered(
      {part("disk2s3", "DATA", "ExFAT", 400 * MiB, 100 * MiB), kEfi,
       part("disk2s2", "", "UnKnown", 300 * MiB, 16 * MiB)});
  const auto plan = CloneLayout::make(source, "GUID_partition_scheme", 2000 * MiB);
  ASSERT_TRUE(plan);
  // Three partitions but two entries: EFI gets none, while the nameless disk2s2 does. Entry 0
  // therefore belongs to source index 1.
  ASSERT_EQ(plan->entries.size(), 2u);
  // Neither list position nor name leads to the right pairs: DATA comes first, and disk4s2 is
  // called tmp where its source has no name. By offset the order is EFI, disk4s2, disk4s3,
  // disk4s4. The empty record has offset 0 and would sort before EFI if it were not left out.
  const std::vector<ocsPartitionInfo> target = {
      part("disk4s3", "DATA", "ExFAT", 420 * MiB, 300 * MiB),
      ocsPartitionInfo{},  // a storage object of another kind
      part("disk4s1", "EFI", "MS-DOS (FAT32)", 20480, 200 * MiB),
      part("disk4s4", "", "", 720 * MiB, 1000 * MiB),
      part("disk4s2", "tmp", "ExFAT", 220 * MiB, 200 * MiB),
  };
  const auto pairing = CloneLayout::pair(*plan, source, target);
  ASSERT_TRUE(pairing);
  // targetOf has one place for each source partition, EFI included, and holds indexes into target
  // as it was passed in: 4 for disk2s2 and 0 for disk2s3.
  ASSERT_EQ(pairing->targetOf.size(), 3u);
  EXPECT_FALSE(pairing->targetOf[0]) << "the EFI partition has no pair";
  EXPECT_EQ(target[pairing->targetOf[1].value()].identifier, "disk4s2");
  EXPECT_EQ(target[pairing->targetOf[2].value()].identifier, "disk4s3");
  EXPECT_EQ(target[pairing->extra.value()].identifier, "disk4s4");
}

TEST(CloneLayout, APairingThatCannotHoldTheSourceIsRefused) {
  const std::vector<ocsPartitionInfo> source = {kEfi, part("disk2s2", "A", "ExFAT", 300 * MiB, 100 * MiB),
                                                part("disk2s3", "B", "ExFAT", 400 * MiB, 100 * MiB)};
  // A runs to B's offset and gets 100 MiB. B starts at 400 of 600, where 100 + 200 does not fit,
  // so it gets 200.
  const auto plan = CloneLayout::make(source, "GUID_partition_scheme", 600 * MiB);
  ASSERT_TRUE(plan);
  const auto efi = part("disk4s1", "EFI", "MS-DOS (FAT32)", 20480, 200 * MiB);
  // One partition short of the layout: nothing to pair the last with.
  EXPECT_FALSE(CloneLayout::pair(*plan, source, {efi, part("disk4s2", "A", "ExFAT", 220 * MiB, 100 * MiB)}));
  // A target partition smaller than its source.
  EXPECT_FALSE(CloneLayout::pair(*plan, source,
                                 {efi, part("disk4s2", "A", "ExFAT", 220 * MiB, 100 * MiB),
                                  part("disk4s3", "B", "ExFAT", 320 * MiB, 99 * MiB)}));
  // B has 100 MiB here although the plan asked for 200: the size is held against the source
  // partition, and an equal one is enough.
  EXPECT_TRUE(CloneLayout::pair(*plan, source,
                                {efi, part("disk4s2", "A", "ExFAT", 220 * MiB, 100 * MiB),
                                 part("disk4s3", "B", "ExFAT", 320 * MiB, 100 * MiB)}));
}

}  // namespace
