// DiskPartionParams: one partition of a partitioning request.
#pragma once

#include <string>

struct DiskPartionParams {
  std::string _partionName;     // the new partition's name
  std::string _fileSystemName;  // the disk tool's format word ("JHFS+", "ExFAT", ...)
  std::string _partionSize;     // the size as the disk tool's partitioning syntax takes it ("1000000B")
};
