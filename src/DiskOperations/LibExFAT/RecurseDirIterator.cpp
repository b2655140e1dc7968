#include "DiskOperations/LibExFAT/RecurseDirIterator.h"

RecurseDirIterator::RecurseDirIterator(std::shared_ptr<IDirEntryIterator> iterator)
    : m_iterator(std::move(iterator)) {
  m_seenDirs.insert(GetEntry()->GetParent());
  NoteSubDir();
}

RecurseDirIterator& RecurseDirIterator::operator++() {
  ++*m_iterator;
  if (GetEntry()->GetType() == ConversionEntry::ET_END && !GetEntry()->HasError() && !m_pendingDirs.empty()) {
    const uint32_t next = m_pendingDirs.front();
    m_pendingDirs.pop();
    m_iterator->ResetClusterId(next);
  }
  NoteSubDir();
  return *this;
}

void RecurseDirIterator::NoteSubDir() {
  ConversionEntry* entry = GetEntry();
  if (!entry->IsSubDir() || entry->HasError()) return;
  // A folder reached a second time (a folder loop, or two entries sharing
  // one folder) is walked once only, so the walk always ends; the source's
  // tree check is what refuses such a tree, with the reason.
  if (m_seenDirs.insert(m_iterator->SourceFirstCluster()).second) m_pendingDirs.push(m_iterator->SourceFirstCluster());
}
