// NTFS and FAT volumes for the used-cluster and copy tests, made by the real
// tools (ntfs-3g tools, dosfstools, mtools) at test time, and the oracles that
// read them back with those tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/UsedRunMap.h"

namespace vctest {

struct TestFile {
  std::string name;   // "a.bin" or "sub/c.bin" (FAT only)
  std::string bytes;
};

// `size` pseudo-random bytes, the same for the same seed.
std::string patternBytes(size_t size, uint32_t seed);
std::vector<TestFile> sampleFiles(uint32_t seed, const std::vector<size_t>& sizes);

// Standard output alone (the tools' banners on standard error stay apart).
struct ToolOutput {
  int status = -1;
  std::string out;
  std::string err;
};
ToolOutput runToolStdout(const std::vector<std::string>& argv);
// Runs a tool and fails the test unless it exits with 0.
void mustRun(const std::vector<std::string>& argv);
// The same for an mtools program, which then takes images of any size.
void mustMtool(const std::vector<std::string>& argv);

// NTFS in the file `image` (`bytes` long, clusters of `cluster` bytes) with
// `files` in its root folder and a $MFT broken into several runs.
void makeNtfsVolume(const std::string& image, uint64_t bytes, uint32_t cluster, const std::vector<TestFile>& files);
uint64_t ntfsClusterCount(const std::string& image);
uint64_t ntfsClusterBytes(const std::string& image);
int ntfsMftRunCount(const std::string& image);
// Runs of non-zero bytes of `ntfscat $Bitmap`, over the volume's clusters.
UsedRunMap ntfsBitmapOracle(const std::string& image);
// ntfscat of `name`; `force` reads a volume marked dirty, which ntfscat
// otherwise refuses.
std::string ntfsFile(const std::string& image, const std::string& name, bool force = false);

// Windows' marks on the NTFS volume that fills `image`. A hiberfil.sys of
// `size` bytes (64 KiB unless said) in the root folder, written through
// ntfscp, that begins with `signature` ("HIBR" or "WAKE": hibernated or
// fast-started; zeros: resumed) and holds zeros after it.
void putNtfsHiberfile(const std::string& image, const std::string& signature, size_t size = 65536);
// One restart page of $LogFile as Windows leaves it (4 KiB pages, log
// version 1.1, one client "NTFS" in use, current LSN `lsn`) for a log of
// `logBytes`, the restart area's clean flag set or not; `tear` breaks its
// update sequence.
inline constexpr uint32_t kNtfsRestartPage = 4096;
std::string ntfsRestartPage(uint64_t logBytes, bool clean, bool tear = false, uint64_t lsn = 0x1000);
// Both restart pages, so, into the volume's $LogFile.
void putNtfsRestartPages(const std::string& image, bool clean, bool tear = false);
// The first run of the data of a system file (2 $LogFile, 6 $Bitmap), in
// bytes of the volume, as ntfsinfo reads it; {0, 0} and a failure when it
// cannot.
struct NtfsRun {
  uint64_t offset = 0;
  uint64_t bytes = 0;
};
NtfsRun ntfsFirstRun(const std::string& image, uint64_t inode);
// The NTFS volume that fills `image` as a crash leaves it: $Volume marked
// dirty (ntfsfix schedules a check, as Windows does for a volume it did not
// close) and the bits of the clusters that `name` (in the root folder) holds
// cleared in $Bitmap, so only its file record still knows them. Runs found
// by ntfsinfo. An empty `name` only marks the volume.
void crashNtfsVolume(const std::string& image, const std::string& name);
// Clears, in $Bitmap, the bits of the clusters that `name` (in the root
// folder) holds and leaves the volume marked clean: the damage a driver
// fault leaves behind, which only a check mends.
void freeNtfsFileInBitmap(const std::string& image, const std::string& name);
// $MFT's data claims `clusters` clusters, all initialized: its own run,
// then as many more, which $Bitmap then marks used, either free clusters at
// the volume's end or those that follow its own run, other files' among
// them (a cross-link). $MFT's own bitmap is left as it was.
// The $MFTMirr copy of record 0 follows with `mirror`, so ntfs-3g still
// opens the volume.
enum class MftClaim { OverFreeClusters, OverOtherFiles };
void claimLargeMft(const std::string& image, uint64_t clusters, bool mirror,
                   MftClaim how = MftClaim::OverFreeClusters);
// The record of `name` (in the root folder) hidden from $MFT's own bitmap,
// the file itself left as it was: its bit cleared, or the bitmap cut short
// in front of it (its sizes in record 0, which $MFTMirr follows, so ntfs-3g
// still opens the volume and lists the file).
enum class MftBitmapDamage { BitCleared, CutShort };
void hideNtfsRecord(const std::string& image, const std::string& name, MftBitmapDamage how);
// The same for the first run list ntfsinfo shows of the file `select` names
// ({"-F", name} or {"-i", inode}); with `lastOnly`, only its last cluster.
void freeNtfsInBitmap(const std::string& image, const std::vector<std::string>& select, bool lastOnly);
// ntfsclone's cluster accounting (its metadata image, written nowhere)
// passes: every cluster a file record names is marked in $Bitmap.
bool ntfsAccountingPasses(const std::string& image);
// $Volume's dirty flag as ntfsinfo reads it.
bool ntfsMarkedDirty(const std::string& image);
// What ntfs-3g says of mounting the volume for writing, without touching it
// (`ntfs-3g.probe --readwrite` on a copy): 0, 14 hibernated, 15 unclean.
int ntfs3gProbe(const std::string& image);

// FAT16 or FAT32 (`fatBits`) at `offsetSectors` into `image`, `sectors` long.
// The files are written after a padding file that is then deleted, and one
// more file is written into the hole, so it is split. Answers the files the
// volume holds.
std::vector<TestFile> makeFatVolume(const std::string& image, uint64_t offsetSectors, uint64_t sectors, int fatBits,
                                    int sectorsPerCluster, const std::vector<TestFile>& files);
// The FAT as mtools and fsck.fat see it: the area before the data clusters,
// then one run per stretch of clusters owned by a file or folder (mshowfat),
// placed by fsck.fat's data start and cluster size. Volume in its own file.
UsedRunMap fatOracle(const std::string& image);
// "N/M clusters" of fsck.fat: N.
uint64_t fsckFatUsedClusters(const std::string& image);
std::string fatFile(const std::string& image, uint64_t offsetBytes, const std::string& name);
// The marks a system leaves on a FAT16 or FAT32 volume it did not close:
// bit 0 of the boot sector's state byte set (mounted), or in entry 1 of
// every FAT the clean-shutdown bit or the hard-error bit cleared.
enum class FatMark { Mounted, NoCleanShutdown, HardError };
void markFat(const std::string& image, uint64_t offsetBytes, FatMark mark);
const char* fatMarkName(FatMark mark);
// Damage to the chain of `name` (as mshowfat shows it) in every FAT of the
// volume at `offsetBytes`, leaving it marked clean: Freed marks every
// cluster of the chain free; Cut ends it after its first cluster and frees
// the rest. Answers the chain's clusters, in chain order.
enum class FatChainDamage { Freed, Cut };
std::vector<uint32_t> damageFatChain(const std::string& image, uint64_t offsetBytes, const std::string& name,
                                     FatChainDamage how);
// The first slot of a deleted file in the root folder of the FAT volume
// that fills `image` becomes an end-of-folder mark, live entries behind it.
void endFatRootFolderEarly(const std::string& image);
// fsck.fat -n finds nothing to mend in the volume that fills `image`.
bool fsckFatPasses(const std::string& image);

// Replaces the 8-byte maker's name of the boot sector at `offsetBytes`.
void setOemName(const std::string& image, uint64_t offsetBytes, const std::string& name);

// Copies `length` bytes at `offset` of `from` into a new sparse file `to`.
void extractRange(const std::string& from, uint64_t offset, uint64_t length, const std::string& to);
// Writes all of `from` into `to` at `offset`, keeping holes.
void embedImage(const std::string& from, const std::string& to, uint64_t offset);

}  // namespace vctest
