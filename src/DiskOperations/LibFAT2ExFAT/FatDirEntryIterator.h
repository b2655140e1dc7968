// FatDirEntryIterator: the entries of one FAT directory, cluster by cluster,
// as exFAT entry sets held by one reused Fat2ExfatEntry.
//
// Long names count only when their pieces run in order and carry the
// checksum of their short entry (else the short name is used); "." and ".."
// are never handed out, the Windows and Mac system folders and files of the
// root (System Volume Information, .fseventsd, ...) only at the root; the
// label only at the root, the first one. Two names equal after up-casing stop
// the walk with error 10, an encrypted entry with 6, an unreadable cluster
// with 2. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DiskOperations/Common/DataBuffer.h"
#include "DiskOperations/LibExFAT/IDirEntryIterator.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExfatEntry.h"

class FatFS;

class FatDirEntryIterator : public IDirEntryIterator {
 public:
  FatDirEntryIterator(FatFS* fs, uint32_t cluster);

  FatDirEntryIterator& operator++() override;
  ConversionEntry* operator->() override { return m_entry.get(); }
  bool ResetClusterId(uint32_t cluster) override;
  uint32_t SourceFirstCluster() const override { return m_entry->SourceFirstCluster(); }
  Fat2ExfatEntry* Entry() { return m_entry.get(); }

  static bool IsSkippedAtRoot(const std::u16string& name);

 private:
  enum class Step { Continue, Handed };
  bool NextClusterOfDir();
  Step ParseDirEntry(const uint8_t* bytes);
  Step TakeShortEntry(const FatDirEntry* entry);
  void TakeNamePiece(const FatNameEntry* piece);
  std::u16string LongNameFor(const FatDirEntry* entry) const;
  void ForgetLongName();

  FatFS* m_fs;
  uint32_t m_cluster = 0;
  uint32_t m_offset = 0;
  uint64_t m_dirClusters = 0;
  bool m_atRoot = false;
  bool m_labelSeen = false;
  bool m_pastEnd = false;  // the end-of-folder mark was read
  DataBuffer m_clusterBuf;
  std::shared_ptr<Fat2ExfatEntry> m_entry;
  std::set<std::u16string> m_names;  // upper-cased names of this directory
  // The long name being collected, piece by piece from its last piece.
  std::vector<std::u16string> m_pieces;
  int m_nextPiece = 0;  // order number of the piece expected next; 0: complete
  uint8_t m_pieceSum = 0;
  bool m_pieceValid = false;
};
