// IDirEntryIterator: the source's iterator over the entries of one
// directory. It shows every file, subdirectory and label, then one
// ET_DIR_END entry, then ET_END; ResetClusterId starts over on another
// directory (false, with the read-failure code on the entry, when its first
// cluster cannot be read). One entry object is reused for every step.
#pragma once

#include <cstdint>

#include "DiskOperations/LibExFAT/ConversionEntry.h"

class IDirEntryIterator {
 public:
  virtual ~IDirEntryIterator() = default;
  virtual IDirEntryIterator& operator++() = 0;
  virtual ConversionEntry* operator->() = 0;
  virtual bool ResetClusterId(uint32_t cluster) = 0;
  // The source file system's first cluster of the current entry.
  virtual uint32_t SourceFirstCluster() const = 0;
};
