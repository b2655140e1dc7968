// Puts a shape's content on a volume through the folder its driver
// (ntfs-3g or exfat-fuse) serves, as a user's programs would: folders, files
// of every size, chopped free space filled by big files, holes, files cut
// short and grown, compressed files, named streams, hard links, symbolic
// links, other systems' reparse points, object ids, owners and modes, and a
// hiberfil.sys. Keeps what every file and stream must hold, and counts what
// it made.
//
// Draws from its own sequence of the shape's seed, so a seed writes the
// same volume again. A volume that fills up ends the phase that filled it;
// any other failure of the driver ends the writing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "helpers/HealthyVolumeShape.h"
#include "helpers/SweepNames.h"
#include "helpers/SweepRandom.h"

namespace vcsweep {

enum Trait : uint32_t {
  kSparse = 1,
  kCompressed = 2,
  kFragmented = 4,
  kLinked = 8,
  kHiberfile = 16,
  kSymlink = 32,  // its bytes are its target's
  kReparse = 64,  // a reparse point ntfs-3g cannot open
};

struct ExpectedFile {
  Digest data;
  std::map<std::string, Digest> streams;  // named streams, by UTF-8 name
  uint32_t traits = 0;
  Digest reparse;  // kReparse: its $REPARSE_POINT's bytes
};

// Paths are UTF-8, from the root, names joined by '/'.
struct FileTree {
  std::map<std::string, ExpectedFile> files;
  std::set<std::string> folders;
};

struct MadeCounts {
  int files = 0, folders = 0, rootFiles = 0, bigFolder = 0;
  int empty = 0, tiny = 0, large = 0;  // 0 bytes, up to 900, 1 MiB or more
  int sparse = 0, resized = 0, compressed = 0, streams = 0, streamFiles = 0, links = 0, symlinks = 0;
  int reparsePoints = 0, objectIds = 0, owners = 0;
  int chopped = 0, fragmented = 0, deleted = 0, filled = 0;
  int longNames = 0;  // of more than 200 UTF-16 units
  bool full = false;  // the volume filled up at some point
  std::string hiberfile = "none";
  uint64_t bytes = 0;  // written into files and streams
  std::string describe() const;
};

class HealthyVolumeWriter {
 public:
  // `root`: the folder the driver serves.
  HealthyVolumeWriter(const HealthyVolumeShape& shape, std::string root);

  bool Write();
  const FileTree& tree() const { return tree_; }
  const MadeCounts& made() const { return made_; }
  const std::string& error() const { return error_; }

 private:
  enum class Status { Ok, Full, Failed };
  // Bytes of a file at `offset`: made from its number, or zeros.
  struct Extent {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool zeros = false;
  };

  void makeFolders();
  void writeRootFiles();
  void writeFolderFiles();
  void writeBigFolder();
  void writeCompressedFolder();
  void chopFreeSpace();
  void writeSparseFiles();
  void addStreams();
  void addLinks();
  void addSymlinks();
  void addReparsePoints();
  void addObjectIds();
  void addOwners();
  void writeHiberfile();
  void deleteSome();
  void fillUp();

  // A new name in `folder` ("" for the root) no other entry there shares.
  std::string newPath(const std::string& folder, size_t units);
  std::string randomFolder();
  uint64_t drawSize();
  // `size` cut to what fits beside the reserve.
  uint64_t fitting(uint64_t size);
  uint64_t freeBytes() const;
  Status makeFolder(const std::string& path);
  // Data at `extents` (ascending, apart) of a file `size` long; the rest
  // holes. A size of kFiller writes until the volume is full and keeps what
  // fitted, outside the tree.
  static constexpr uint64_t kFiller = 1ull << 40;
  Status writeFile(const std::string& path, uint64_t size, uint64_t id, const std::vector<Extent>& extents,
                   uint32_t traits);
  Status writePlain(const std::string& path, uint64_t size, uint32_t traits = 0);
  // Written, cut short, grown past its old end and written again there.
  Status writeResized(const std::string& path);
  Status ended(int fd, const std::string& path, int error);
  uint32_t traitsIn(const std::string& path) const;
  Status failed(const std::string& what, const std::string& path, int error);
  bool remove(const std::string& path);
  bool setAttributes(const std::string& path, uint32_t attributes);
  uint32_t attributes(const std::string& path);
  std::string full(const std::string& path) const { return root_ + "/" + path; }
  bool ok() const { return error_.empty(); }

  const HealthyVolumeShape shape_;
  const std::string root_;
  SweepRandom random_;
  uint64_t nextId_;
  uint64_t reserve_;
  FileTree tree_;
  MadeCounts made_;
  std::vector<std::string> folders_;  // made by makeFolders, for files to go into
  std::string compressedFolder_;      // empty: none
  std::map<std::string, std::set<std::u16string>> names_;  // folded, per folder
  std::map<std::string, std::set<std::u16string>> streamNames_;  // folded, per file
  std::string error_;
};

}  // namespace vcsweep
