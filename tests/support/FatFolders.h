// FatFolders: a folder of a FAT32 volume in an image made longer by hand,
// as a folder stays as long as it once grew (fsck.fat calls it clean): its
// chain continued through free clusters of the first FAT, both FATs and
// FSInfo's free count kept in step, and its slots written over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vctest {

struct FatFolderChain {
  std::vector<uint64_t> offsets;  // of each cluster of the chain, in the image
  uint32_t clusterBytes = 0;
};

// The folder whose chain starts at cluster `first` (0: the root) of the
// FAT32 volume `volume` bytes into `image`, continued to `clusters` clusters.
FatFolderChain lengthenFatFolder(const std::string& image, uint64_t volume, uint32_t first, uint32_t clusters);
// `slots` written over the chain's clusters from its first.
void writeFatFolder(const std::string& image, const FatFolderChain& chain, const std::string& slots);

}  // namespace vctest
