// RecurseDirIterator: a breadth-first walk over a whole directory tree, made
// of the source's one-directory iterator: the root's entries and its
// ET_DIR_END, then each subdirectory in the order found, and the ET_END after
// the last one. A subdirectory whose folder was reached already (a folder
// loop, two entries sharing a folder) is handed out but not walked again:
// the source's tree check (IExfatConvertible::CheckTree) refuses such a
// tree. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <set>

#include "DiskOperations/LibExFAT/IDirEntryIterator.h"

class RecurseDirIterator {
 public:
  // `iterator` already stands on the first entry of the root directory.
  explicit RecurseDirIterator(std::shared_ptr<IDirEntryIterator> iterator);

  RecurseDirIterator& operator++();
  ConversionEntry* operator->() { return GetEntry(); }
  ConversionEntry* GetEntry() { return m_iterator->operator->(); }
  uint32_t SourceFirstCluster() const { return m_iterator->SourceFirstCluster(); }

 private:
  void NoteSubDir();

  std::shared_ptr<IDirEntryIterator> m_iterator;
  std::queue<uint32_t> m_pendingDirs;
  std::set<uint32_t> m_seenDirs;  // the root and every folder queued
};
