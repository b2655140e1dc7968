// What the outside tools say of a sweep volume: the check tools' verdicts
// (ntfsfix -n and ntfsclone's cluster accounting for NTFS, fsck.exfat -n
// for exFAT), every file and stream as the volume's driver reads it through
// a read-only mount, the same as sleuthkit lists and reads it, and where
// NTFS keeps the attributes of the records that matter (istat).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "helpers/HealthyVolumeShape.h"
#include "helpers/HealthyVolumeWriter.h"

namespace vcsweep {

struct ToolVerdict {
  std::string tool;
  bool passes = false;
  std::string detail;  // the tool's last words when it does not pass
};

// The check tools of the file system, on the volume that fills `image`.
std::vector<ToolVerdict> checkTools(SweepFs fs, const std::string& image);
// True for none: no tool was asked.
bool allPass(const std::vector<ToolVerdict>& verdicts);
// "ntfsfix -n: clean, ntfsclone accounting: clean".
std::string describe(const std::vector<ToolVerdict>& verdicts);

struct ReadTree {
  bool read = false;
  std::string error;
  FileTree tree;
  std::set<std::string> unreadable;  // listed, but the driver cannot open them
};

// How SleuthkitRead lists the reparse point of a file: its path and this.
inline constexpr char kReparsePointOf[] = " (its reparse point)";

// What sleuthkit lists (fls; long names may come out cut short, so files
// are known by their address) and the bytes icat reads of some of them.
struct SleuthkitRead {
  bool read = false;
  std::string error;
  std::map<std::string, std::string> listed;  // address ("66-128-4") -> path as fls prints it
  std::map<std::string, Digest> bytes;        // address -> what icat reads
};

// Every file, stream and folder through a read-only mount of ntfs-3g
// (streams as extended attributes) or exfat-fuse (on a read-only loop
// device); `mountAt` is made.
ReadTree readByDriver(const HealthyVolumeShape& shape, const std::string& image, const std::string& mountAt);
// Every file and stream fls lists (the file system's own left out), and
// the bytes icat reads of those at `sample` (addresses; "N-192" for the
// reparse point of the file of record N, listed as its path and
// kReparsePointOf).
SleuthkitRead readBySleuthkit(const std::string& image, const std::set<std::string>& sample);
// What `got` lacks, holds more, or holds otherwise than `want`, in words, at
// most `limit` lines. Of a file with a reparse point ntfs-3g does not know,
// only that it is there.
std::vector<std::string> differences(const FileTree& want, const ReadTree& got, size_t limit = 12);
// The same between two reads of sleuthkit, for what both read.
std::vector<std::string> differences(const SleuthkitRead& before, const SleuthkitRead& after, size_t limit = 12);

// The NTFS records of the root folder, $MFT and the files of `paths` that
// fls lists whole, whose attributes lie behind an attribute list, as istat
// shows them: "root folder: $INDEX_ROOT in extension records".
std::vector<std::string> ntfsAttributeLists(const std::string& image, const SleuthkitRead& sleuthkit,
                                            const std::vector<std::string>& paths);

}  // namespace vcsweep
