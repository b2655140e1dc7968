/*
 * Checks the table that maps sgdisk's four-digit hex type codes to GPT type GUIDs and names, first
 * by its size and a few fixed rows, then by letting sgdisk write partitions of sample codes and
 * comparing the GUIDs that sfdisk reads back.
 */
#include "FuncLayer/LibPartitionTable/Mbr2GptTypeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "FuncLayer/DiskImage.h"
#include "support/TempDir.h"

namespace {

// The lambda takes unsigned char because toupper is undefined for negative char values.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

TEST(Mbr2GptTypeMapTest, EveryRowHasAGuid) {
  const auto& map = Mbr2GptTypeMap();
  EXPECT_EQ(map.size(), 362u);
  std::set<std::string> distinct;
  for (const auto& [code, row] : map) {
    ASSERT_EQ(row.typeGuid.size(), 36u) << std::hex << code;
    EXPECT_FALSE(row.name.empty()) << std::hex << code;
    distinct.insert(upper(row.typeGuid));
  }
  // Some codes share a GUID, as 0xf108 and 0xef00 do, hence fewer distinct GUIDs than rows.
  // Uppercasing keeps spelling from counting as a difference.
  EXPECT_EQ(distinct.size(), 345u);
  EXPECT_EQ(map.at(0x0700).typeGuid, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
  EXPECT_EQ(map.at(0x0700).name, "Microsoft basic data");
  EXPECT_EQ(map.at(0x8313).name, "Linux x86 /usr ");
  EXPECT_EQ(map.at(0xf108).typeGuid, map.at(0xef00).typeGuid);
  EXPECT_EQ(map.count(0x0800), 0u);
}

// Codes whose low byte is not 00 carry the GUIDs sgdisk gives them.
TEST(Mbr2GptTypeMapTest, SampleRowsAgreeWithSgdisk) {
  const std::vector<std::string> codes = {"0701", "0c01", "4201", "7f01", "8304", "830a", "a002",
                                          "a503", "af0a", "bf01", "ef02", "f801", "fd00", "a583"};
  vctest::TempDir dir;
  const std::string img = dir / "types.img";
  vctest::makeSparse(img, 32 << 20);
  std::vector<std::string> argv = {"sgdisk", "-o"};
  for (size_t i = 0; i < codes.size(); ++i) {
    // Code i goes to partition i + 1, for example "1:0:+1M" with "1:0701", so sfdisk's list can be
    // indexed like codes. A start of 0 lets sgdisk pick the place.
    argv.insert(argv.end(), {"-n", std::to_string(i + 1) + ":0:+1M", "-t", std::to_string(i + 1) + ":" + codes[i]});
  }
  argv.push_back(img);
  vctest::ToolResult r = vctest::runTool(argv);
  ASSERT_EQ(r.status, 0) << r.out;
  const nlohmann::json table = vctest::sfdiskTable(img);
  ASSERT_EQ(table["partitions"].size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    const auto code = static_cast<uint16_t>(std::stoul(codes[i], nullptr, 16));
    EXPECT_EQ(upper(Mbr2GptTypeMap().at(code).typeGuid), table["partitions"][i]["type"].get<std::string>())
        << codes[i];
  }
}

}  // namespace
