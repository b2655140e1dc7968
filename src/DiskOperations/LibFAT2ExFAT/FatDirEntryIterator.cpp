/*
 * Walks one FAT directory and leaves the current item in a single reused entry, so a caller must
 * finish with an entry before advancing. Each step takes 32-byte records from a one-cluster buffer
 * and follows the chain when the buffer is used up. Long-name pieces gather in member state until
 * the short entry behind them claims or discards them. Errors and the end of the folder are
 * reported through the entry itself, and an error stays until ResetClusterId.
 */
#include "DiskOperations/LibFAT2ExFAT/FatDirEntryIterator.h"

#include <cstddef>
#include <cstring>

#include "DiskOperations/LibExFAT/CheckSum.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/Logger.h"
#include "DiskOperations/LibFAT2ExFAT/FatFS.h"
#include "FuncLayer/DiskParse/FatNames.h"

namespace {

constexpr uint8_t kPieceLast = 0x40;
constexpr size_t kMaxNameUnits = 255;

}  // namespace

FatDirEntryIterator::FatDirEntryIterator(FatFS* fs, uint32_t cluster)
    : m_fs(fs), m_clusterBuf(fs->GetBytesPerCluster(), 0), m_entry(std::make_shared<Fat2ExfatEntry>(fs)) {
  ResetClusterId(cluster);
}

// The comparison is exact, case included. An entry skipped here is never handed out, so CheckTree
// neither claims its clusters nor counts them.
bool FatDirEntryIterator::IsSkippedAtRoot(const std::u16string& name) {
  static const std::u16string kSkipped[] = {u"System Volume Information", u"IndexerVolumeGuid", u"WPSettings.dat",
                                            u".fseventsd", u".Spotlight-V100"};
  for (const auto& skipped : kSkipped) {
    if (name == skipped) return true;
  }
  return false;
}

// Loads the first cluster and steps onto the first entry. True means only that this cluster was
// read: the step may still have left an error in the entry. m_labelSeen is kept, so one iterator
// hands out a label at most once.
bool FatDirEntryIterator::ResetClusterId(uint32_t cluster) {
  m_names.clear();
  ForgetLongName();
  m_cluster = cluster;
  m_offset = 0;
  m_dirClusters = 1;
  m_atRoot = cluster == m_fs->RootCluster();
  m_pastEnd = false;
  m_entry->Clear();
  m_entry->SetErrorCode(0);
  m_entry->SetParent(cluster);
  if (!m_fs->ReadCluster(m_clusterBuf.data(), cluster)) {
    EXFAT_LOG(ERROR, "Patition locked or the read data could not be written to specified memory");
    m_entry->SetErrorCode(EXFAT_READ_ERROR);
    return false;
  }
  ++*this;
  return true;
}

bool FatDirEntryIterator::NextClusterOfDir() {
  uint32_t next = 0;
  if (m_fs->NextCluster(m_cluster, &next) != EXFAT_SUCCESS) {
    m_entry->SetErrorCode(EXFAT_READ_ERROR);
    return false;
  }
  // A next value of 0 ends the folder here just as an end-of-chain value does.
  if (next == 0 || next >= FatFS::kEndOfChain) {
    m_entry->SetType(ConversionEntry::ET_DIR_END);
    return false;
  }
  // The cluster count also stops a chain that loops, which would otherwise be read for ever.
  if (!m_fs->IsHeapCluster(next) || ++m_dirClusters > m_fs->MaxDirClusters()) {
    EXFAT_REFUSE(m_fs->Bridge(), "the chain of the folder at cluster ", m_entry->GetParent(),
                 " is damaged; repair the volume");
    m_entry->SetErrorCode(EXFAT_FS_CHECK_ERROR);
    return false;
  }
  m_cluster = next;
  m_offset = 0;
  if (!m_fs->ReadCluster(m_clusterBuf.data(), next)) {
    EXFAT_LOG(ERROR, "Patition locked or the read data could not be written to specified memory");
    m_entry->SetErrorCode(EXFAT_READ_ERROR);
    return false;
  }
  return true;
}

// The end comes in two steps: ET_DIR_END when the chain runs out, then ET_END on the next call.
FatDirEntryIterator& FatDirEntryIterator::operator++() {
  if (m_entry->HasError()) return *this;
  if (m_entry->GetType() == ConversionEntry::ET_DIR_END) {
    m_entry->SetType(ConversionEntry::ET_END);
    return *this;
  }
  m_entry->Clear();
  while (true) {
    if (m_offset >= m_clusterBuf.size() && !NextClusterOfDir()) return *this;
    const Step step = ParseDirEntry(m_clusterBuf.data() + m_offset);
    if (m_entry->GetType() == ConversionEntry::ET_DIR_END || m_entry->HasError()) return *this;
    m_offset += 32;
    if (step == Step::Handed) return *this;
  }
}

// The folder is read to its last cluster. Windows stops at the end-of-folder
// mark, but the Linux driver and fsck.fat list live entries behind it: the
// converted volume would lose such a file, so the volume is refused.
FatDirEntryIterator::Step FatDirEntryIterator::ParseDirEntry(const uint8_t* bytes) {
  // Free records break a long name being collected. Those behind the end mark are harmless; only a
  // live record there is refused.
  if (bytes[0] == 0x00 || bytes[0] == 0xE5) {
    m_pastEnd = m_pastEnd || bytes[0] == 0x00;
    ForgetLongName();
    return Step::Continue;
  }
  if (m_pastEnd) {
    EXFAT_REFUSE(m_fs->Bridge(), "the folder at cluster ", m_entry->GetParent(),
                 " lists a file behind its end mark: Linux reads it, Windows does not, and the converted volume "
                 "would lose it");
    m_entry->SetErrorCode(EXFAT_FS_CHECK_ERROR);
    return Step::Handed;
  }
  const uint8_t attr = bytes[11];
  // This test must come before the label test, because the long-name value 0x0F contains the label
  // bit 0x08.
  if ((attr & 0x3F) == FatAttr::kLongName) {
    TakeNamePiece(reinterpret_cast<const FatNameEntry*>(bytes));
    return Step::Continue;
  }
  if (attr & FatAttr::kLabel) {
    ForgetLongName();
    // Only the root holds the volume's label; anything else is not a file.
    if (!m_atRoot || m_labelSeen) return Step::Continue;
    m_labelSeen = true;
    m_entry->FillLabel(bytes);
    return Step::Handed;
  }
  return TakeShortEntry(reinterpret_cast<const FatDirEntry*>(bytes));
}

FatDirEntryIterator::Step FatDirEntryIterator::TakeShortEntry(const FatDirEntry* entry) {
  std::u16string name = LongNameFor(entry);
  ForgetLongName();
  if (name.empty()) name = FatNames::ShortNameToLongName(entry->name, entry->caseFlags);
  if (name == u"." || name == u"..") return Step::Continue;
  // The name goes in before the attributes, since FillFileAttribute builds the name entries from
  // it.
  m_entry->SetName(name);
  m_entry->FillFileAttribute(entry);
  if (m_entry->IsEncrypted()) {
    m_entry->SetErrorCode(EXFAT_ENCRYPTED);
    return Step::Handed;
  }
  if (m_atRoot && IsSkippedAtRoot(name)) {
    m_entry->Clear();
    return Step::Continue;
  }
  // Names such as "Readme.txt" and "README.TXT" meet here: exFAT looks names up without regard to
  // case and could not tell them apart.
  if (!m_names.insert(CheckSum::ToUpper(name)).second) {
    EXFAT_LOG(ERROR, "two names of the directory at cluster ", m_entry->GetParent(), " are equal after up-casing");
    m_entry->Clear();
    m_entry->SetErrorCode(EXFAT_DUPLICATE_NAME);
    return Step::Handed;
  }
  return Step::Handed;
}

// Pieces are stored last one first. A three-piece name arrives as 0x43, 0x02, 0x01, while
// m_nextPiece runs from 3 down to 0. A gap or a different checksum spoils the name until another
// last piece starts a new one.
void FatDirEntryIterator::TakeNamePiece(const FatNameEntry* piece) {
  const int order = piece->order & 0x1F;
  if (piece->order & kPieceLast) {
    m_pieces.assign(static_cast<size_t>(order), std::u16string());
    m_pieceSum = piece->checksum;
    m_pieceValid = order >= 1 && order <= 20;
    m_nextPiece = order;
  } else if (!m_pieceValid || order != m_nextPiece || piece->checksum != m_pieceSum) {
    m_pieceValid = false;
    return;
  }
  if (!m_pieceValid) return;
  m_pieces[static_cast<size_t>(order - 1)] = FatNames::PieceText(reinterpret_cast<const uint8_t*>(piece));
  --m_nextPiece;
}

// An empty result tells TakeShortEntry to fall back on the short name. The checksum ties the
// pieces to this entry, so pieces left over from another file are not used.
std::u16string FatDirEntryIterator::LongNameFor(const FatDirEntry* entry) const {
  if (!m_pieceValid || m_nextPiece != 0 || m_pieces.empty()) return {};
  if (m_pieceSum != FatNames::ShortNameChecksum(entry->name)) return {};
  std::u16string name;
  for (const auto& piece : m_pieces) name += piece;
  const size_t end = name.find(u'\0');
  if (end != std::u16string::npos) name.resize(end);
  // The limit of 255 units also keeps the length within the one byte Reset stores it in.
  if (name.empty() || name.size() > kMaxNameUnits) return {};
  return name;
}

void FatDirEntryIterator::ForgetLongName() {
  m_pieces.clear();
  m_nextPiece = 0;
  m_pieceValid = false;
}
