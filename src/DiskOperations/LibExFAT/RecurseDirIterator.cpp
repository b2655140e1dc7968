#include "DiskOperations/LibExFAT/RecurseDirIterator.h"

#include "DiskOperations/LibExFAT/ExfatError.h"

RecurseDirIterator::RecurseDirIterator(std::shared_ptr<IDirEntryIterator> iterator)
    : m_iterator(std::move(iterator)) {
  NoteSubDir();
}

RecurseDirIterator& RecurseDirIterator::operator++() {
  ++*m_iterator;
  if (GetEntry()->GetType() == ConversionEntry::ET_END && !GetEntry()->HasError() && !m_pendingDirs.empty()) {
    const uint32_t next = m_pendingDirs.front();
    m_pendingDirs.pop();
    m_visitedDirs.insert(next);
    m_iterator->ResetClusterId(next);
  }
  NoteSubDir();
  return *this;
}

void RecurseDirIterator::NoteSubDir() {
  ConversionEntry* entry = GetEntry();
  if (!entry->IsSubDir() || entry->HasError()) return;
  const uint32_t cluster = m_iterator->SourceFirstCluster();
  if (m_visitedDirs.count(cluster)) {
    entry->SetErrorCode(EXFAT_UNEXPECTED);
    return;
  }
  m_pendingDirs.push(cluster);
}
