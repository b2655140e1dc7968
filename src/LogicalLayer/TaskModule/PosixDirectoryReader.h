// PosixDirectoryReader: DirectoryReader over open/fdopendir/readdir/fstatat.
// Entries are read relative to the folder's descriptor, so a path is walked
// by the kernel once per folder, not once per entry. Safe to share between
// threads.
#pragma once

#include "LogicalLayer/TaskModule/DirectoryReader.h"

class PosixDirectoryReader : public DirectoryReader {
 public:
  std::unique_ptr<DirListing> open(const std::string& path, bool followLink) override;
  static PosixDirectoryReader& sharedInstance();
};
