// The shape of one volume of the healthy-volume sweep, drawn from its seed:
// the file system and its geometry, and how much of each kind of content
// the writer puts on it. The same seed gives the same shape everywhere, so
// one seed reproduces a volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcsweep {

enum class SweepFs { Ntfs, ExFat };

// A hiberfil.sys in the NTFS root that a resumed or never-hibernated
// Windows leaves: never the hibernation signature at its start.
enum class Hiberfile { None, Zeros, Data, Sparse, Compressed };

struct HealthyVolumeShape {
  uint64_t seed = 0;
  SweepFs fs = SweepFs::Ntfs;
  uint32_t cluster = 4096;  // bytes
  uint32_t sector = 512;    // bytes
  uint64_t bytes = 0;       // of the volume, a whole number of MiB
  std::string label;        // UTF-8; may be empty
  // More of mkntfs's or mkfs.exfat's options: a partition's place and
  // geometry, the MFT zone, no indexing, compression on the whole volume;
  // exFAT's boundary alignment and packed bitmap.
  std::vector<std::string> mkfsOptions;

  int rootFiles = 0;         // written straight into the root
  int rootNameUnits = 0;     // their names' longest, in UTF-16 units
  int folders = 0;           // beside them, some inside others
  int filesPerFolder = 0;    // at most
  int bigFolder = 0;         // 0, or the entries of one folder of many
  int longestName = 0;       // of the other names, in UTF-16 units
  bool chop = false;         // small files, every other deleted, big files into the holes
  int sparseFiles = 0;        // some written, cut short, grown and written again
  bool compressedFolder = false;  // NTFS of clusters up to 4 KiB
  int streamFiles = 0;       // NTFS: files given named streams
  int maxStreams = 0;        // per file
  int links = 0;             // NTFS: extra names of files
  int symlinks = 0;          // NTFS: targets of up to 3,000 characters
  int reparsePoints = 0;     // NTFS: other systems' reparse data, up to 16 KB
  int objectIds = 0;         // NTFS: files given object ids
  bool permissions = false;  // NTFS: owners and modes kept (security descriptors)
  Hiberfile hiberfile = Hiberfile::None;
  int deletePercent = 0;     // of the files written, removed again
  bool fill = false;         // written until the volume is full

  static HealthyVolumeShape Draw(uint64_t seed);
  // "NTFS 4 KiB clusters, 512 B sectors, 64 MiB", and the other options.
  std::string geometry() const;
};

const char* fsName(SweepFs fs);
const char* hiberfileName(Hiberfile kind);
// "512 B", "4 KiB", "2 MiB".
std::string sizeName(uint64_t bytes);

}  // namespace vcsweep
