/*
 * Grows a FAT32 folder inside an image file and fills it with directory slots. lengthenFatFolder
 * reads the boot sector and the first FAT, extends the chain in memory, then writes that FAT over
 * every copy and corrects the free count. The offsets it returns tell writeFatFolder where each
 * piece of the slots goes.
 */
#include "support/FatFolders.h"

#include <gtest/gtest.h>

#include "support/CopyLayoutDisks.h"
#include "support/HostTools.h"

namespace vctest {

namespace {

uint32_t le(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + size_t(i)));
  return v;
}

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

}  // namespace

FatFolderChain lengthenFatFolder(const std::string& image, uint64_t volume, uint32_t first, uint32_t clusters) {
  const std::string boot = readRange(image, volume, 512);
  const uint32_t sector = le(boot, 11, 2), clusterBytes = sector * uint8_t(boot[13]), reserved = le(boot, 14, 2);
  const uint32_t fats = uint8_t(boot[16]), fatSectors = le(boot, 36, 4);
  const uint64_t fatOffset = volume + uint64_t{reserved} * sector;
  std::string fat = readRange(image, fatOffset, uint64_t{fatSectors} * sector);
  const uint64_t entries = fat.size() / 4;
  std::vector<uint32_t> chain;
  // Ends at an end-of-chain mark, a free or reserved entry, or a number outside the FAT; the mask
  // drops the four reserved top bits.
  for (uint32_t c = first ? first : le(boot, 44, 4); c >= 2 && c < 0x0FFFFFF8 && c < entries;
       c = le(fat, c * 4ull, 4) & 0x0FFFFFFF) {
    chain.push_back(c);
  }
  const size_t had = chain.size();
  // Each entry is looked at once, in ascending order, so no free cluster joins twice.
  for (uint32_t c = 3; chain.size() < clusters && c < entries; ++c) {
    if ((le(fat, c * 4ull, 4) & 0x0FFFFFFF) == 0) chain.push_back(c);
  }
  EXPECT_EQ(chain.size(), clusters) << "not so many free clusters";
  for (size_t i = 1; i < chain.size(); ++i) fat.replace(chain[i - 1] * 4ull, 4, le32(chain[i]));
  fat.replace(chain.back() * 4ull, 4, le32(0x0FFFFFFF));
  for (uint32_t copy = 0; copy < fats; ++copy) patchFile(image, fatOffset + uint64_t{copy} * fatSectors * sector, fat);
  const uint64_t freeCount = volume + uint64_t{le(boot, 48, 2)} * sector + 488;
  // Only added clusters leave the free count: a chain grown from 1 to 4 lowers it by 3.
  const uint32_t free = le(readRange(image, freeCount, 4), 0, 4) - static_cast<uint32_t>(chain.size() - had);
  patchFile(image, freeCount, le32(free));
  FatFolderChain folder;
  folder.clusterBytes = clusterBytes;
  // Cluster 2 is the first of the data area, so with clusters of 4096 bytes cluster 5 lies 12288
  // bytes past dataStart.
  const uint64_t dataStart = volume + (reserved + uint64_t{fats} * fatSectors) * sector;
  for (const uint32_t c : chain) folder.offsets.push_back(dataStart + uint64_t{c - 2} * clusterBytes);
  return folder;
}

// A short last piece leaves the rest of its cluster as it was; at() throws when the slots need
// more clusters than the chain has.
void writeFatFolder(const std::string& image, const FatFolderChain& chain, const std::string& slots) {
  for (size_t i = 0; i * chain.clusterBytes < slots.size(); ++i) {
    patchFile(image, chain.offsets.at(i), slots.substr(i * chain.clusterBytes, chain.clusterBytes));
  }
}

}  // namespace vctest
