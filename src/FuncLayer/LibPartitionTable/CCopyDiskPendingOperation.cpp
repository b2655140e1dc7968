#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuncLayer/DiskParse/BareVolumeRule.h"
#include "FuncLayer/DiskParse/DiskParse.h"
#include "FuncLayer/LibPartitionTable/CRC32.h"
#include "FuncLayer/LibPartitionTable/DiskCopyPlan.h"
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/GptTargetHeaders.h"
#include "FuncLayer/LibPartitionTable/MbrHeader.h"
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"
#include "FuncLayer/Log/DailyFileLog.h"
#include "FuncLayer/Task/CTaskProgress.h"

// Failure values and the texts the interface shows for them:
//   kSectorSizeInconsistent  block size 0 or different  "The sector size is inconsistent"
//   kOutOfBounds             a range outside a disk      "Operation out of bounds"
//   kReadError               a short or failed read      "Data read error"
//   kWriteError              a short or failed write, or "Data write error"
//                            a flush the device failed
//   kInterrupted             the stop flag was set       "Task interrupted"

namespace {

constexpr uint64_t kChunkBytes = 4u << 20;
constexpr uint32_t kTableShare = 86;          // progress points 11..97 shared by the partitions

// Step codes of the disk-clone steps.
constexpr unsigned kStepPreparing = 0;
constexpr unsigned kStepCopyingData = 2;
constexpr unsigned kStepCopyingVolume = 3;

bool inside(uint64_t first, uint64_t count, uint64_t total) { return first <= total && count <= total - first; }

void log(std::string_view text) { DailyFileLog::GetInstance().Info(text); }

}  // namespace

CCopyDiskPendingOperation::CCopyDiskPendingOperation(CTaskProgress* progress, const vc::DeviceNodes* nodes)
    : m_pProgress(progress), m_pNodes(nodes) {}

bool CCopyDiskPendingOperation::ExecuteTask(const std::string& source, const std::string& target,
                                            bool sectorBySector) {
  // Tables are read and written in the disks' own blocks, as everything else here.
  m_pSrcDevice = std::make_unique<DiskDevice>(source, m_pNodes, DiskDevice::Sectors::DeviceBlocks);
  m_pTgtDevice = std::make_unique<DiskDevice>(target, m_pNodes, DiskDevice::Sectors::DeviceBlocks);
  m_pSrcIo = m_pSrcDevice->GetReadDev();
  m_pTgtIo = m_pTgtDevice->GetWriteDev();
  const bool ok = Prepare() && Run(sectorBySector);
  m_pSrcIo = m_pTgtIo = nullptr;
  m_pSrcDevice.reset();
  m_pTgtDevice.reset();
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  return ok;
}

bool CCopyDiskPendingOperation::Prepare() {
  const int sourceBlock = m_pSrcIo->GetBlockSize();
  if (sourceBlock <= 0 || sourceBlock != m_pTgtIo->GetBlockSize()) {
    Fail(kSectorSizeInconsistent);
    return false;
  }
  m_blockSize = static_cast<uint32_t>(sourceBlock);
  int error = 0;
  m_srcBlocks = m_pSrcIo->GetDiskSize(&error);
  m_tgtBlocks = m_pTgtIo->GetDiskSize(&error);
  if (m_srcBlocks == 0) {
    log("read err.");
    Fail(kReadError);
    return false;
  }
  if (!m_pTgtIo->OpenForWrite()) {
    log("open tgt disk failed.");
    Fail(kWriteError);
    return false;
  }
  m_buffer.assign(std::max<uint64_t>(kChunkBytes / m_blockSize, 1) * m_blockSize, 0);
  return true;
}

bool CCopyDiskPendingOperation::Run(bool sectorBySector) {
  if (sectorBySector) return SectorCopy();
  // A block 0 that is a volume's boot sector and could be a table too keeps
  // what the disk holds only in a copy of every block; so does a volume in
  // front of what some system may read as a table.
  const BareVolumeRule::Answer disk = BareVolumeRule::Ask(m_pSrcIo);
  const int kind = DiskParse::GetPartitionType(m_pSrcIo);
  const bool volume = kind == DiskParse::kFat || kind == DiskParse::kNtfs;
  if (disk.ambiguous() || (volume && !disk.bare())) {
    log("block 0 is a boot sector and may be a partition table, copying every sector.");
    return SectorCopy();
  }
  switch (kind) {
    case DiskParse::kMbr: return MBRCopy();
    case DiskParse::kGpt: return GPTCopy();
    case DiskParse::kFat:
    case DiskParse::kNtfs: return PartitionCopy();
    default: return SectorCopy();
  }
}

// Copied block for block onto a larger disk, a GPT's backup half would stay
// where the source ended, in the middle of the target: it is written again
// at the target's end, as a GPT copy writes it. Onto any target, a GPT that
// loads on the source is read back from the target and checked for what the
// source had: its partitions, and its backup half where the source's matched
// or the copy wrote a new one (a faithful copy of a source whose backup was
// already bad or absent keeps that).
bool CCopyDiskPendingOperation::SectorCopy() {
  log("start unknown copy.");
  Stage(6, 100, kStepCopyingData);
  QMX::GptPartitionTable table(m_pSrcDevice.get());
  const bool gpt = table.Load();
  std::optional<GptTargetHeaders> headers;
  if (m_tgtBlocks > m_srcBlocks && m_tgtBlocks >= 2) {
    if (gpt) {
      headers = GptTargetHeaders::Make(table.GetMainHeader(), m_tgtBlocks, m_blockSize, LastUsedBlock(table));
      if (!headers) {
        log("gpt out of bounds.");
        Fail(kOutOfBounds);
        return false;
      }
    } else if (DiskParse::GetPartitionType(m_pSrcIo) == DiskParse::kGpt) {
      // Copied as it is: a table that does not load on the source does not on the target.
      const std::string why = table.LastError() ? table.LastError().message : "no valid header or entry array";
      log("source gpt unreadable (" + why + "), its backup half stays where the source ended.");
    }
  }
  const bool backup = headers || (gpt && table.BackupMatches());
  // The table's step and the flush count as one more block each, so the bar
  // reaches its end only after them.
  m_stageSectors = m_srcBlocks + (headers ? 1 : 0) + 1;
  m_stageCopied = 0;
  if (!CopyBySector(0, 0, m_srcBlocks)) return false;
  if (headers && !GPTBackupCopy(*headers, table.GetMainHeader())) return false;
  if (!Flushed() || (gpt && !TargetGptChecks(table, backup))) return false;
  Finish();
  return true;
}

uint64_t CCopyDiskPendingOperation::LastUsedBlock(QMX::PartitionTable& table) {
  uint64_t end = 0;
  for (uint64_t i = 0; i < table.GetPartitionCount(); ++i)
    if (const QMX::Partition* p = table.GetPartition(static_cast<int>(i))) end = std::max(end, p->GetFirstLBA() + p->GetLengthLBA());
  return end ? end - 1 : 0;
}

bool CCopyDiskPendingOperation::MBRCopy() {
  log("start mbr copy.");
  QMX::MbrPartitionTable table(m_pSrcDevice.get());
  return TableCopy(table, false);
}

bool CCopyDiskPendingOperation::GPTCopy() {
  log("start gpt copy.");
  QMX::GptPartitionTable table(m_pSrcDevice.get());
  return TableCopy(table, true);
}

// A disk that is one volume: the disk less the volume's free clusters.
bool CCopyDiskPendingOperation::PartitionCopy() {
  log("start dbr copy.");
  Stage(6, 100, kStepPreparing);
  const VolumeCopyPlan plan = Plan(0, m_srcBlocks);
  // A target too small for any range is refused before the first write.
  if (!FitsBoth(plan.ranges())) {
    log("volume out of bounds.");
    Fail(kOutOfBounds);
    return false;
  }
  m_stageSectors = plan.blocks() + 1;  // the flush is the last block
  m_stageCopied = 0;
  if (!CopyRanges(plan.ranges()) || !Flushed()) return false;
  Finish();
  return true;
}

bool CCopyDiskPendingOperation::TableCopy(QMX::PartitionTable& table, bool gpt) {
  // Without partitions there is no layout to keep: the disk is copied whole.
  if (!table.Load() || table.GetPartitionCount() == 0) {
    log("no partitions, copying every sector.");
    return SectorCopy();
  }
  // A list cut short by a damaged chain, or a GPT entry the list leaves out,
  // would leave partitions behind.
  if (table.IsIncomplete()) {
    log("partition list incomplete, copying every sector.");
    return SectorCopy();
  }
  const DiskCopyPlan plan = DiskCopyPlan::Make(m_pSrcIo, m_srcBlocks, table);
  if (plan.mapsRefused()) log("used clusters unreadable or untrusted, copying a volume whole.");
  const QMX::GPTHeader* source = gpt ? &static_cast<QMX::GptPartitionTable&>(table).GetMainHeader() : nullptr;
  std::optional<GptTargetHeaders> headers;
  // A target too small for anything planned, or for an extended container
  // the target's table will name, is refused before the first write.
  if (!FitsBoth(plan.partitions()) || !inside(0, plan.end(), m_tgtBlocks) || !FitsContainers(table) ||
      (source && !(headers = GptTargetHeaders::Make(*source, m_tgtBlocks, m_blockSize, LastUsedBlock(table))))) {
    log("partitions out of bounds.");
    Fail(kOutOfBounds);
    return false;
  }
  m_share = static_cast<uint32_t>(kTableShare / plan.stages().size());
  Absolute(10);
  if (gpt && Stopped()) return false;
  for (size_t i = 0; i < plan.stages().size(); ++i)
    if (Stopped() || !CopyStage(plan.stages()[i], static_cast<unsigned>(i))) return false;
  if (headers && (Stopped() || !GPTBackupCopy(*headers, *source))) return false;
  if (!Flushed() || (headers && !TargetGptChecks(table, true))) return false;
  Finish();
  return true;
}

// The part of each extended container that lies on the source lies on the
// target too, so the target's table names no partition past its end.
bool CCopyDiskPendingOperation::FitsContainers(QMX::PartitionTable& table) const {
  const auto* mbr = dynamic_cast<const QMX::MbrPartitionTable*>(&table);
  if (!mbr) return true;
  const auto& containers = mbr->GetExtendedContainers();
  return std::all_of(containers.begin(), containers.end(), [this](const std::pair<uint64_t, uint64_t>& c) {
    const uint64_t end = c.first + c.second;
    return std::min(end, m_srcBlocks) <= m_tgtBlocks;
  });
}

bool CCopyDiskPendingOperation::FitsBoth(const std::vector<BlockRange>& parts) const {
  return std::all_of(parts.begin(), parts.end(), [this](const BlockRange& p) {
    return p.count > 0 && inside(p.first, p.count, m_srcBlocks) && inside(p.first, p.count, m_tgtBlocks);
  });
}

// The blocks of one partition's stage: what lies from its first block to the
// next partition's, as the plan keeps them.
bool CCopyDiskPendingOperation::CopyStage(const DiskCopyPlan::Stage& stage, unsigned index) {
  const unsigned start = 11 + m_share * index;
  Stage(start, start + m_share, kStepCopyingVolume);
  m_stageSectors = stage.blocks;
  m_stageCopied = 0;
  return CopyRanges(stage.ranges);
}

VolumeCopyPlan CCopyDiskPendingOperation::Plan(uint64_t first, uint64_t length) {
  VolumeCopyPlan plan = VolumeCopyPlan::Make(m_pSrcIo, first, length);
  if (plan.usedMapRefused()) log("used clusters unreadable or untrusted, copying the volume whole.");
  return plan;
}

bool CCopyDiskPendingOperation::CopyRanges(const std::vector<BlockRange>& ranges) {
  for (const BlockRange& r : ranges)
    if (!CopyBySector(r.first, r.first, r.count)) return false;
  return true;
}

bool CCopyDiskPendingOperation::CopyBySector(uint64_t source, uint64_t target, uint64_t count) {
  if (count == 0) return true;
  if (Stopped()) return false;
  if (!inside(source, count, m_srcBlocks) || !inside(target, count, m_tgtBlocks)) {
    log("copy out of bounds.");
    Fail(kOutOfBounds);
    return false;
  }
  const uint64_t chunk = m_buffer.size() / m_blockSize;
  for (uint64_t done = 0; done < count;) {
    if (Stopped()) return false;
    const uint64_t blocks = std::min(chunk, count - done);
    const int64_t bytes = static_cast<int64_t>(blocks * m_blockSize);
    if (m_pSrcIo->ReadAt(source + done, m_buffer.data(), static_cast<uint64_t>(bytes)) != bytes) return ReadFailed();
    if (m_pTgtIo->WriteAt(target + done, m_buffer.data(), static_cast<uint64_t>(bytes)) != bytes) {
      return WriteFailed();
    }
    done += blocks;
    m_stageCopied += blocks;
    ReportStage();
  }
  return true;
}

// Writes the target's GPT for its own size: the entry array (as the source
// table accepted it) at both places, both headers, and the protective MBR's
// size. The backup goes first, so a failure leaves the primary from the copy.
bool CCopyDiskPendingOperation::GPTBackupCopy(const GptTargetHeaders& layout, const QMX::GPTHeader& source) {
  std::vector<uint8_t> entries(layout.arrayBlocks * m_blockSize);
  const bool read = inside(source.entriesLBA, layout.arrayBlocks, m_srcBlocks) &&
                    m_pSrcIo->ReadAt(source.entriesLBA, entries.data(), entries.size()) == static_cast<int64_t>(entries.size());
  if (!read) return ReadFailed();
  if (CRC32::chksum(entries.data(), static_cast<unsigned>(layout.arrayBytes)) != source.entriesCrc) {
    log("the source's gpt entry array changed since it was read.");
    Fail(kReadError);
    return false;
  }
  auto headerBlock = [this](const QMX::GPTHeader& h) {
    std::vector<uint8_t> block(m_blockSize, 0);
    std::memcpy(block.data(), &h, sizeof h);
    return block;
  };
  return WriteBlocks(layout.backup.entriesLBA, entries) && WriteBlocks(layout.backup.myLBA, headerBlock(layout.backup)) &&
         WriteBlocks(layout.primary.entriesLBA, entries) && WriteBlocks(layout.primary.myLBA, headerBlock(layout.primary)) &&
         FitProtectiveMbr();
}

// The protective entry spans the whole target (at most 2^32 - 1 blocks)
// when it is the only entry in use. A hybrid MBR's entries name the ranges
// they named on the source: stretched, its 0xEE entry would overlap them.
bool CCopyDiskPendingOperation::FitProtectiveMbr() {
  std::vector<uint8_t> block(m_blockSize, 0);
  if (m_pSrcIo->ReadAt(0, block.data(), block.size()) != static_cast<int64_t>(block.size())) return ReadFailed();
  QMX::MbrHeader mbr;
  std::memcpy(&mbr, block.data(), sizeof mbr);
  QMX::MbrPartitionEntry& entry = mbr.entries[0];
  if (entry.type != QMX::kProtectiveType || entry.firstSector == 0 || entry.firstSector >= m_tgtBlocks) return true;
  for (int i = 1; i < 4; ++i)
    if (mbr.entries[i].type != 0 || mbr.entries[i].sectorCount != 0) return true;
  entry.sectorCount = static_cast<uint32_t>(std::min<uint64_t>(m_tgtBlocks - entry.firstSector, 0xFFFFFFFFu));
  std::memcpy(block.data(), &mbr, sizeof mbr);
  return WriteBlocks(0, block);
}

// The table just written, read back from the target disk itself (its cache
// keeps what was written, whatever the disk kept): it loads, fits the target,
// lists the source's partitions and, where `backup`, has a backup half that
// matches. A copy never ends well with a table that a check would reject.
bool CCopyDiskPendingOperation::TargetGptChecks(QMX::PartitionTable& source, bool backup) {
  CDiskIO* reader = m_pTgtDevice->GetReadDev();
  reader->ReadFromDevice(true);
  const std::string problem = TargetGptProblem(source, backup);
  reader->ReadFromDevice(false);
  if (problem.empty()) return true;
  const std::string reason = "the partition table read back from the target disk " + problem;
  log("target gpt does not check: " + reason + ".");
  if (m_failureReason) m_failureReason(reason);
  Fail(kWriteError);
  return false;
}

// What is wrong with the target's table as read back; "" when nothing is.
std::string CCopyDiskPendingOperation::TargetGptProblem(QMX::PartitionTable& source, bool backup) {
  QMX::GptPartitionTable written(m_pTgtDevice.get());
  if (!written.Load()) {
    if (const std::string failed = TargetReadFailure(written); !failed.empty()) return failed;
    const std::string& message = written.LastError().message;
    return "has no GPT header and entry array that check" + (message.empty() ? std::string() : " (" + message + ")");
  }
  if (backup && !written.BackupMatches()) {
    if (const std::string failed = TargetReadFailure(written); !failed.empty()) return failed;
    return "has no backup GPT header and entry array at the disk's last sectors that match its main ones";
  }
  if (written.GetPartitionCount() != source.GetPartitionCount()) {
    return "lists " + std::to_string(written.GetPartitionCount()) + " partitions where the source lists " +
           std::to_string(source.GetPartitionCount());
  }
  for (uint64_t i = 0; i < source.GetPartitionCount(); ++i) {
    const QMX::Partition* a = source.GetPartition(static_cast<int>(i));
    const QMX::Partition* b = written.GetPartition(static_cast<int>(i));
    if (a && b && a->GetFirstLBA() == b->GetFirstLBA() && a->GetLengthLBA() == b->GetLengthLBA()) continue;
    return "does not place partition " + std::to_string(i + 1) + " where the source has it";
  }
  return {};
}

// A read of the target's table that the disk failed, in the system's words
// where it gave some; "" when the table's last step read what it asked for.
// A failed read is never reported as a table that does not match.
std::string CCopyDiskPendingOperation::TargetReadFailure(const QMX::PartitionTable& written) const {
  if (written.LastError().kind != QMX::TableError::Kind::Read) return {};
  const CDiskIO* reader = m_pTgtDevice->GetReadDev();
  const std::string words = reader->ReadError() != 0 ? reader->ReadErrorText() : written.LastError().message;
  return "could not be read (" + words + ")";
}

bool CCopyDiskPendingOperation::WriteBlocks(uint64_t block, const std::vector<uint8_t>& bytes) {
  if (!inside(block, bytes.size() / m_blockSize, m_tgtBlocks) ||
      m_pTgtIo->WriteAt(block, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    return WriteFailed();
  }
  return true;
}

// A block device's close writes nothing back while anyone else has it open
// (a disk monitor, udev's probe): the copy is done only once its own
// descriptor was flushed, and before anything reads the target again.
bool CCopyDiskPendingOperation::Flushed() {
  if (m_pTgtIo->DiskSync() == 0) return true;
  return WriteFailed();
}

bool CCopyDiskPendingOperation::WriteFailed() {
  if (m_pTgtIo->WriteError() == 0) {
    log("write err.");
  } else {
    log("write err: " + m_pTgtIo->WriteErrorText() + ".");
    if (m_failureReason) m_failureReason(m_pTgtIo->WriteErrorText());
  }
  Fail(kWriteError);
  return false;
}

bool CCopyDiskPendingOperation::ReadFailed() {
  if (m_pSrcIo->ReadError() == 0) {
    log("read err.");
  } else {
    log("read err: " + m_pSrcIo->ReadErrorText() + ".");
    if (m_failureReason) m_failureReason(m_pSrcIo->ReadErrorText());
  }
  Fail(kReadError);
  return false;
}

bool CCopyDiskPendingOperation::Stopped() {
  if (!m_bStop.load()) return false;
  log("task interrupted.");
  Fail(kInterrupted);
  return true;
}

void CCopyDiskPendingOperation::Fail(uint32_t code) { Absolute(static_cast<int32_t>(code)); }

void CCopyDiskPendingOperation::Finish() { Absolute(100); }

void CCopyDiskPendingOperation::Absolute(int value) {
  if (m_pProgress) m_pProgress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, 0);
}

void CCopyDiskPendingOperation::Stage(unsigned start, unsigned end, unsigned code) {
  if (m_pProgress) m_pProgress->SetStage(TASK_PROGRESSTYPE_ABSOLUTE, start, end, code, 0);
}

void CCopyDiskPendingOperation::ReportStage() {
  if (!m_pProgress) return;
  const uint64_t value = m_stageSectors ? std::min<uint64_t>(100, m_stageCopied * 100 / m_stageSectors) : 100;
  m_pProgress->SetStageValue(static_cast<int>(value), 0);
}
