// Fixtures for the converter's tests: FAT32 volumes made by mkfs.fat and
// filled with mtools in sparse image files, a disk handle that fails, stops
// or tears a chosen write, and what sleuthkit reads of a volume (FAT32 or
// exFAT) so the two can be compared file by file. Linking it sends the
// converter's log into a folder of the test run, not the user's home.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DiskOperations/Common/DiskHandle.h"
#include "Platform/ProcessRunner.h"
#include "support/PowerCut.h"

namespace f2e {

vc::ProcessResult run(const std::vector<std::string>& argv);
// Fails the test when the tool does not succeed.
std::string mustRun(const std::vector<std::string>& argv);

struct FatOptions {
  uint64_t bytes = 256ull << 20;  // of the volume
  uint32_t clusterSectors = 0;    // 0: mkfs.fat's choice
  uint32_t sectorSize = 512;
  std::string label;
  uint64_t offsetSectors = 0;     // where the volume starts in the image
  uint32_t reservedSectors = 0;   // 0: mkfs.fat's choice (32)
  uint32_t fats = 0;              // 0: mkfs.fat's choice (2)
};
// A FAT32 volume of opt.bytes at opt.offsetSectors of `image` (which must
// exist when the offset is not 0, else it is made).
void makeFat32(const std::string& image, const FatOptions& opt);

// mtools on the volume at `offsetSectors` of `image`: `command` is "mcopy",
// "mmd", ...; "::" names inside the volume.
class Mtools {
 public:
  Mtools(std::string image, uint64_t offsetSectors = 0) : image_(std::move(image)), offset_(offsetSectors) {}
  void operator()(const std::string& command, std::vector<std::string> args) const;
  std::string spec() const;

 private:
  std::string image_;
  uint64_t offset_;
};

// One file or folder as sleuthkit shows it.
struct SeenFile {
  std::string kind;        // "r/r" or "d/d"
  std::string times;       // written, accessed and created, as fls -l shows them
  std::string size;        // files only
  std::string attributes;  // istat's "File Attributes" line, for the first `detailed` entries
  std::string bytes;       // files only
  bool operator==(const SeenFile&) const = default;
};
struct Seen {
  std::map<std::string, SeenFile> files;  // by path
  std::string label;
};
// Reads the volume at `offsetSectors` (512-byte units) with fls, istat and
// tsk_recover; attributes of the first `detailed` entries only (one istat each).
Seen readVolume(const std::string& image, uint64_t offsetSectors = 0, size_t detailed = 300);

bool fsckFat(const std::string& image, uint64_t offsetSectors = 0, std::string* out = nullptr);
bool fsckExfat(const std::string& image, uint64_t offsetSectors = 0, std::string* out = nullptr);
// The 8-byte file-system name of the volume's boot sector.
std::string fileSystemName(const std::string& image, uint64_t offsetSectors = 0);

// The little-endian number of `width` bytes at `at` of `bytes`.
uint32_t le(const std::string& bytes, size_t at, int width);
// The file entry (32 bytes) of each file and folder in the top folder of the
// exFAT volume that fills `image`, by its name (ASCII, up to 15
// characters), the folder's clusters followed through the exFAT FAT.
std::map<std::string, std::string> exfatTopFileEntries(const std::string& image);

std::string readBytes(const std::string& path, uint64_t offset, size_t length);
void writeBytes(const std::string& path, uint64_t offset, const std::string& bytes);
void copyImage(const std::string& from, const std::string& to);
// A file `name` in `dir` of `bytes` pseudo-random bytes from `seed`; its path.
std::string randomFile(const std::string& dir, const std::string& name, size_t bytes, uint32_t seed);
std::string fileHash(const std::string& path);

// A disk handle on an image file whose writes count from 1: write `failAt`
// fails and nothing else changes; from write `stopAt` on nothing reaches the
// image (the machine stopped); write `tearAt` puts only its first
// `tearBlocks` blocks on the image and then stops. During write `cutAt` the
// power goes: of the writes since the last Sync and that one, the image keeps what a
// PowerCut seeded with `cutSeed` leaves (`cutReport` says what). 0 leaves a
// fault off.
class FaultyDisk : public DiskHandle {
 public:
  explicit FaultyDisk(const std::string& image, bool writable = true);
  ~FaultyDisk() override;
  uint64_t failAt = 0, stopAt = 0, tearAt = 0, tearBlocks = 1, cutAt = 0;
  uint32_t cutSeed = 0;
  std::string cutReport;

  uint32_t BlockSize() override { return 512; }
  uint64_t BlockCount() override { return size_ / 512; }
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override;
  int64_t WriteAt(uint64_t block, const void* buffer, uint64_t length) override;
  int Sync() override;
  uint64_t writes() const { return writes_; }
  uint64_t syncs() const { return syncs_; }
  bool stopped() const { return stopped_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t writes_ = 0, syncs_ = 0;
  bool stopped_ = false;
  vctest::PowerCut cut_;
};

// Converts the volume of `count` 512-byte blocks at `start` of `image` in
// place (count 0: the whole image), reading through a handle of its own and
// writing through `write`; the converter's result, and in `refusal` what it
// found when it refused the volume.
int convertInPlace(const std::string& image, FaultyDisk& write, uint64_t start = 0, uint64_t count = 0,
                   std::string* refusal = nullptr);

}  // namespace f2e
