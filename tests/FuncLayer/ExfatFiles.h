// Files put into an exFAT volume that mkfs.exfat made, written straight into
// its root folder, allocation bitmap and FAT as the exFAT layout has them
// (no exFAT writer of this project, no mount): fsck.exfat checks the result
// and sleuthkit reads the files back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vctest {

enum class ExfatChain {
  Contiguous,  // one run, NoFatChain set: the FAT is not used
  Chained,     // one run through a FAT chain
  Fragmented,  // every other free cluster, through a FAT chain
};

// Adds `name` (at most 15 ASCII characters) holding `bytes` to the root
// folder of the exFAT volume that fills `image`; answers its clusters in
// file order.
std::vector<uint32_t> addExfatFile(const std::string& image, const std::string& name, const std::string& bytes,
                                   ExfatChain chain);
// Clears the "allocation possible" flag of the stream of `name` in the root
// folder (its set's checksum mended), its first cluster and length kept.
void clearExfatAllocationFlag(const std::string& image, const std::string& name);
// Marks `clusters` used or free in the allocation bitmap, nothing else.
void setExfatBitmap(const std::string& image, const std::vector<uint32_t>& clusters, bool used);
// An entry of the generic template: its type, its general flags (0x01
// AllocationPossible, 0x02 NoFatChain) and its bytes 20-31 (first cluster,
// data length).
struct ExfatGenericEntry {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint32_t first = 0;
  uint64_t length = 0;
};
// Adds a benign primary entry (0xA3..0xBF) and its secondaries to the root
// folder of the exFAT volume that fills `image`, nothing else: the set's
// checksum made to end in bit `parity` by a byte the template leaves to the
// entry's own use.
void addExfatBenignSet(const std::string& image, const ExfatGenericEntry& primary,
                       const std::vector<ExfatGenericEntry>& secondaries, int parity);
// `count` clusters in a row that the allocation bitmap calls free.
std::vector<uint32_t> freeExfatClusters(const std::string& image, uint32_t count);
uint64_t exfatClusterBytes(const std::string& image);
// fsck.exfat -n finds nothing to mend.
bool fsckExfatPasses(const std::string& image);
// The file `name` of the root folder as sleuthkit reads it.
std::string exfatFile(const std::string& image, const std::string& name);

}  // namespace vctest
