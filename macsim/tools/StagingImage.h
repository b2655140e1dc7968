// StagingImage: small files of one folder gathered, with the caller's
// rights, into a FAT image held in a memory file sealed against writing,
// growing and shrinking, for root's monitor to copy into a folder of a host
// device's volume in one tool run (DeviceCommand::copyFiles). The files'
// names reach root only inside the image's bytes, never as a file of root's.
// Every byte of the image is stored (root refuses a copy that is mostly
// holes), and it is no larger than its files, their entries and the FAT
// need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UniqueFd.h"

namespace macsim {

class StagingImage {
 public:
  // A file larger than this is copied alone; an image holds at most
  // kMaxFiles files of kMaxBytes in all (a FAT16 of 512-byte clusters).
  static constexpr uint64_t kMaxFile = uint64_t{8} << 20;
  static constexpr size_t kMaxFiles = 1024;
  static constexpr uint64_t kMaxBytes = uint64_t{24} << 20;

  struct File {
    std::string path;  // read with the caller's rights
    uint64_t size = 0;
  };
  // The image of `files`, each named on it as its path's last component;
  // nothing, with `why`, when it cannot be made.
  static std::optional<StagingImage> make(const std::vector<File>& files, std::string* why);
  // Its size as made for `files`.
  static uint64_t sizeFor(const std::vector<File>& files);

  int fd() const { return fd_.get(); }

 private:
  explicit StagingImage(vc::UniqueFd fd) : fd_(std::move(fd)) {}
  vc::UniqueFd fd_;
};

}  // namespace macsim
