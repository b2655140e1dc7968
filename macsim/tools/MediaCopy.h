// MediaCopy: an installer application's pinned copy written into the FAT
// volume of a host device through root's monitor (createinstallmedia run
// as root's worker), planned before anything is erased. Its folders are
// made a few hundred at a time (make-folder), its small files gathered by
// folder into staging images that root copies in one tool run each
// (copy-files, StagingImage), and a larger file handed over alone as a
// sealed copy (copy-file). The plan knows how many files and folders the
// copy makes and how many requests it takes, so a copy root's session would
// refuse part-way (MonitorSession) is refused before the volume is erased.
// So is a folder of more than kMostAlike names that mtools must give
// numbered short names of one stem ("RESOUR~1", "RESOUR~2", …): it numbers
// each against all the others, in time that grows with their cube, more
// than root's session counts for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "tools/StagingImage.h"

namespace macsim {

class MediaCopy {
 public:
  static constexpr size_t kMostAlike = 1024;

  // The tree under the folder `top` (read with the caller's rights; links
  // and other kinds left out), to land at the volume's top. Nothing, with
  // `why`, when it cannot be read.
  static std::optional<MediaCopy> plan(const std::string& top, std::string* why);

  uint64_t entries() const { return entries_; }
  size_t requests() const { return folders_.size() + batches_.size() + singles_.size(); }
  // Why root would refuse this copy onto a volume of `volumeBytes`; "" when it takes it.
  std::string refusal(uint64_t volumeBytes) const;

  // The copy, into the FAT volume at `offset` of the host device `device`;
  // ok once the device took it (root flushed its descriptor of it).
  vc::ProcessResult run(const std::string& device, uint64_t offset) const;

 private:
  struct Batch {
    std::string folder;  // "::/a/b", or "::/"
    std::vector<StagingImage::File> files;
    uint64_t bytes = 0;  // the files' sizes in all
  };
  struct Single {
    std::string path, target;
    uint64_t size = 0;
  };
  vc::ProcessResult copy(const std::string& device, uint64_t offset) const;
  bool walk(const std::string& path, const std::string& inVolume, int depth);
  void addFile(const std::string& path, const std::string& folder, const std::string& name, uint64_t size);

  std::vector<std::vector<std::string>> folders_;  // make-folder targets, parents first
  std::vector<Batch> batches_;
  std::vector<Single> singles_;
  uint64_t entries_ = 0;
  size_t mostAlike_ = 0;  // the most names of one folder with one numbered stem
  std::string alikeStem_;
};

}  // namespace macsim
