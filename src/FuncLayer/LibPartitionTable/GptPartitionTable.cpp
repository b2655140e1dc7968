/*
 * Reads a GUID partition table into sorted partitions, and builds and writes a new one. Load goes
 * through loadTable, which takes a header and its entry array together or not at all: readHeader
 * fetches, acceptedEntries checks, buildPartitions lists. BackupMatches reuses the same checks on
 * the disk's last sector. The write side shares the header and entry members with Load, so loaded_
 * keeps CreatePartitionEntries from replacing entries that came from a disk. sectorSize_ must be
 * set before any array size is turned into sectors.
 */
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"

#include <algorithm>
#include <cstring>

#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/CRC32.h"
#include "FuncLayer/LibPartitionTable/GUID.h"
#include "FuncLayer/LibPartitionTable/GptPartition.h"
#include "FuncLayer/LibPartitionTable/Mbr2GptTypeMap.h"
#include "FuncLayer/LibPartitionTable/SectorIO.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/MbrListing.h"

namespace QMX {
namespace {

constexpr uint32_t kEntryRecordSize = sizeof(GptPartitionEntry);
constexpr uint16_t kFallbackTypeCode = 0xAF00;

// Both factors are 32 bits wide and come from the disk, so the product is taken in 64 bits. In 32
// bits, 0x80000000 entries of 128 bytes would wrap to 0 and pass the size limit in headerFits.
uint64_t arrayBytes(const GPTHeader& h) { return uint64_t{h.numEntries} * h.entrySize; }
// Rounds up, so a partly filled last sector counts: 16384 bytes are 32 sectors of 512, 16385 are
// 33. sectorSize must not be 0.
uint64_t sectorsFor(uint64_t bytes, uint64_t sectorSize) { return (bytes + sectorSize - 1) / sectorSize; }

template <class Record>
std::vector<uint8_t> bytesOf(const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof record);
}

// [a, a + n) and [b, b + m) share a sector.
bool overlaps(uint64_t a, uint64_t n, uint64_t b, uint64_t m) { return n && m && a < b + m && b < a + n; }

// The CRC covers headerSize bytes; an implausible size counts as 92.
bool headerCrcMatches(const GPTHeader& h) {
  GPTHeader copy = h;
  copy.headerCrc = 0;
  uint32_t size = h.headerSize;
  if (size > sizeof(GPTHeader) || size < kGptHeaderMinSize) size = kGptHeaderMinSize;
  return CRC32::chksum(reinterpret_cast<const unsigned char*>(&copy), size) == h.headerCrc;
}

// The last test lets only powers of two through: 192 & 191 is 128, so 192 is refused. The minimum
// of 128 also lets buildPartitions copy a full record from each entry.
bool entrySizeFits(uint32_t size) { return size >= 128 && size <= 4096 && (size & (size - 1)) == 0; }

// Decodes UTF-8 sequences of up to three bytes into one 16-bit unit each: C3 A9 gives (3 << 6) |
// 0x29 = E9. Stops after 36 units, and the caller passes a zeroed entry, so a shorter name is
// already padded.
void storeName(GptPartitionEntry& entry, const std::string& utf8) {
  size_t out = 0;
  for (size_t i = 0; i < utf8.size() && out < 36;) {
    auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 1;
    if (len > 1 && i + len <= utf8.size()) {
      cp = c & (len == 2 ? 0x1F : 0x0F);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    entry.name[out++] = static_cast<uint16_t>(cp);
    i += len;
  }
}

}  // namespace

GptPartitionTable::GptPartitionTable(DiskDevice* device) : device_(device) {}

// The reference holds until the next successful Load or CreateHeader, which replaces the header
// object.
const GPTHeader& GptPartitionTable::GetMainHeader() const {
  static const GPTHeader kEmpty{};
  return mainHeader_ ? *mainHeader_ : kEmpty;
}

bool GptPartitionTable::Load() {
  // Set before the outcome is known, so even a failed Load bars CreatePartitionEntries on this
  // object.
  loaded_ = true;
  validPartitions_.clear();
  partitionEntries_.clear();
  droppedEntries_ = false;
  const bool ok = guarded([this] { return device_ && loadTable(); });
  readOk_ = ok;
  if (!ok) {
    validPartitions_.clear();
    partitionEntries_.clear();
  }
  return ok;
}

uint64_t GptPartitionTable::arraySectors(const GPTHeader& h) const { return sectorsFor(arrayBytes(h), sectorSize_); }

bool GptPartitionTable::loadTable() {
  if (!protectiveMbr_) protectiveMbr_ = std::make_unique<MbrHeader>();
  const std::vector<uint8_t> first =
      ReadBlocksOrThrow(*device_, 0, 1, "LoadProtectiveMbr", "read protective mbr failed");
  // The size of the block read becomes the sector size. This has to come before acceptedEntries,
  // because arraySectors divides by it.
  sectorSize_ = static_cast<uint32_t>(first.size());
  std::memcpy(protectiveMbr_.get(), first.data(), sizeof(MbrHeader));
  // Without a protective entry in sector 0 the disk is not taken as GPT, even if GPT headers are
  // still present in other sectors.
  if (!vc::MbrListing::hasProtectiveEntry(first.data())) return false;
  const uint64_t total = device_->GetTotalSectors();
  GPTHeader chosen = readHeader(1, "LoadMainHeader", "read main header failed");
  std::optional<std::vector<uint8_t>> entries = acceptedEntries(chosen, 1, total);
  if (!entries) {
    // The main header or its array is unusable: try the backup it names, then
    // the disk's last sector, where the format puts the backup (a damaged
    // main header may name any sector).
    for (const uint64_t backup : {chosen.alternateLBA, total - 1}) {
      // Sector 0 holds the MBR and sector 1 has just been tried. The upper bound also drops total
      // - 1 when total is 0, since the subtraction then wraps to the largest value.
      if (backup <= 1 || backup >= total) continue;
      chosen = readHeader(backup, "LoadBackupHeader", "read backup header failed");
      entries = acceptedEntries(chosen, backup, total);
      if (entries) break;
    }
    if (!entries) return false;
    backupHeader_ = std::make_unique<GPTHeader>(chosen);
  }
  // After a fallback this holds the backup header too, and its myLBA, which is then not 1, makes
  // BackupMatches return false.
  mainHeader_ = std::make_unique<GPTHeader>(chosen);
  partitionEntries_ = std::move(*entries);
  buildPartitions(chosen, total);
  return true;
}

bool GptPartitionTable::BackupMatches() {
  return guarded([this] {
    if (!device_ || !readOk_ || !mainHeader_ || mainHeader_->myLBA != 1) return false;
    const GPTHeader& main = *mainHeader_;
    const uint64_t total = device_->GetTotalSectors();
    if (total < 2 || main.alternateLBA != total - 1) return false;
    const GPTHeader backup = readHeader(total - 1, "LoadBackupHeader", "read backup header failed");
    const std::optional<std::vector<uint8_t>> entries = acceptedEntries(backup, total - 1, total);
    // Comparing the whole arrays covers unused entries as well. Both headers have passed their own
    // CRCs, but those cannot show that the two copies describe the same table.
    return entries && *entries == partitionEntries_ && backup.alternateLBA == 1 &&
           backup.firstUsableLBA == main.firstUsableLBA && backup.lastUsableLBA == main.lastUsableLBA &&
           std::memcmp(backup.diskGuid, main.diskGuid, sizeof main.diskGuid) == 0;
  });
}

GPTHeader GptPartitionTable::readHeader(uint64_t sector, const char* where, const char* text) {
  GPTHeader h{};
  const std::vector<uint8_t> block = ReadBlocksOrThrow(*device_, sector, 1, where, text);
  std::memcpy(&h, block.data(), sizeof h);
  return h;
}

std::optional<std::vector<uint8_t>> GptPartitionTable::acceptedEntries(const GPTHeader& h, uint64_t sector,
                                                                       uint64_t total) {
  // The array's place and length come from the disk, so they are bounded before they steer a read.
  // The size limit also makes the sector count fit the 32-bit cast.
  if (!headerFits(h, sector, total)) return std::nullopt;
  std::vector<uint8_t> raw = ReadBlocksOrThrow(*device_, h.entriesLBA, static_cast<uint32_t>(arraySectors(h)), "Load",
                                               "read partition entries failed");
  const uint64_t bytes = arrayBytes(h);
  if (CRC32::chksum(raw.data(), static_cast<unsigned int>(bytes)) != h.entriesCrc) return std::nullopt;
  // The read returns whole sectors, while the CRC and BackupMatches concern the entries alone.
  // Four entries of 128 bytes on 4096-byte sectors are read as 4096 bytes and kept as 512.
  raw.resize(bytes);
  return raw;
}

// Every field is bounded before the header is trusted.
bool GptPartitionTable::headerFits(const GPTHeader& h, uint64_t sector, uint64_t total) const {
  if (std::memcmp(h.signature, "EFI PART", 8) != 0 || !headerCrcMatches(h)) return false;
  // The header must name the sector it was read from, so a copy that lies elsewhere is refused.
  if (h.myLBA != sector || sector >= total) return false;
  if (!entrySizeFits(h.entrySize) || arrayBytes(h) > kMaxEntryArrayBytes) return false;
  const uint64_t arrayLen = arraySectors(h);
  // entriesLBA is known to be below total when the subtraction runs, so it cannot wrap, as
  // entriesLBA + arrayLen could.
  if (arrayLen && (h.entriesLBA < 2 || h.entriesLBA >= total || arrayLen > total - h.entriesLBA)) return false;
  if (overlaps(h.entriesLBA, arrayLen, sector, 1)) return false;
  if (h.firstUsableLBA > h.lastUsableLBA || h.lastUsableLBA >= total || h.firstUsableLBA < 1) return false;
  const uint64_t usable = h.lastUsableLBA - h.firstUsableLBA + 1;
  return !overlaps(h.firstUsableLBA, usable, sector, 1) &&
         !overlaps(h.firstUsableLBA, usable, h.entriesLBA, arrayLen);
}

void GptPartitionTable::buildPartitions(const GPTHeader& h, uint64_t total) {
  for (uint32_t i = 0; i < h.numEntries; ++i) {
    GptPartitionEntry e;
    // Entries lie entrySize bytes apart, but only the first 128 bytes of each are used. memcpy
    // avoids reading a record at an unaligned address.
    std::memcpy(&e, partitionEntries_.data() + uint64_t{i} * h.entrySize, kEntryRecordSize);
    const bool listed = e.firstLBA != 0 && e.lastLBA != 0 && e.firstLBA <= e.lastLBA &&
                        e.firstLBA >= h.firstUsableLBA && e.lastLBA <= h.lastUsableLBA && e.lastLBA < total;
    if (!listed) {
      // An entry counts as used when its type GUID has a nonzero byte; an all-zero type is an
      // empty slot and is passed over silently.
      droppedEntries_ = droppedEntries_ || std::any_of(std::begin(e.typeGuid), std::end(e.typeGuid), [](uint8_t b) { return b != 0; });
      continue;
    }
    // The slot is the 1-based place in the array, fixed before sorting. GetPartition's index
    // follows disk order, so the two can differ.
    validPartitions_.push_back(std::make_unique<GptPartition>(e, i + 1));
  }
  std::stable_sort(validPartitions_.begin(), validPartitions_.end(),
                   [](const auto& a, const auto& b) { return a->GetFirstLBA() < b->GetFirstLBA(); });
}

Partition* GptPartitionTable::GetPartition(int index) {
  if (index < 0 || static_cast<uint64_t>(index) >= validPartitions_.size()) {
    OcLog::Warn("Partition index out of range. Indices start from 0");
    return nullptr;
  }
  return validPartitions_[static_cast<size_t>(index)].get();
}

bool GptPartitionTable::CreateHeader() {
  sectorSize_ = device_ ? device_->GetSectorSize() : 0;
  const uint64_t total = device_ ? device_->GetTotalSectors() : 0;
  if (sectorSize_ < sizeof(GPTHeader)) return false;
  // Sector 1, then the entry array from sector 2.
  const uint64_t firstUsable = 2 + sectorsFor(uint64_t{kCreatedEntries} * kEntryRecordSize, sectorSize_);
  // The front takes firstUsable sectors and the back one fewer. With 512-byte sectors firstUsable
  // is 2 + 32 = 34, so the smallest disk has 69 sectors, with 34 and 35 usable.
  if (total < 2 * firstUsable + 1) return false;
  auto main = std::make_unique<GPTHeader>();
  std::memcpy(main->signature, "EFI PART", 8);
  main->revision = kGptRevision;
  main->headerSize = kGptHeaderMinSize;
  main->myLBA = 1;
  main->alternateLBA = total - 1;
  main->entriesLBA = 2;
  GUID::Randomize(reinterpret_cast<char*>(main->diskGuid));
  main->firstUsableLBA = firstUsable;
  main->lastUsableLBA = total - firstUsable;
  main->numEntries = kCreatedEntries;
  main->entrySize = kEntryRecordSize;
  auto backup = std::make_unique<GPTHeader>(*main);
  backup->myLBA = main->alternateLBA;
  backup->alternateLBA = main->myLBA;
  // The backup array fills the gap between the usable area and the last sector: for 1000 sectors
  // of 512 bytes the area ends at 966, the array takes 967 to 998 and the header 999.
  backup->entriesLBA = main->lastUsableLBA + 1;
  mainHeader_ = std::move(main);
  backupHeader_ = std::move(backup);
  return true;
}

bool GptPartitionTable::fillEntry(GptPartitionEntry& e, const Partition& p) const {
  const uint64_t first = p.GetFirstLBA();
  const uint64_t length = p.GetLengthLBA();
  // Length 0 is refused first, so length - 1 cannot wrap. Comparing it with the room left after
  // first avoids the sum first + length, which could overflow.
  if (length == 0 || first < mainHeader_->firstUsableLBA || first > mainHeader_->lastUsableLBA ||
      length - 1 > mainHeader_->lastUsableLBA - first) {
    return false;
  }
  e.firstLBA = first;
  e.lastLBA = first + length - 1;
  e.attributes = 0;
  const auto& map = Mbr2GptTypeMap();
  // The map is keyed by the MBR type byte in the high half, so type 0x07 is looked up as 0x0700.
  // The map must contain kFallbackTypeCode, because the second lookup is used unchecked.
  auto row = map.find(static_cast<uint16_t>(static_cast<uint16_t>(p.GetType()) << 8));
  if (row == map.end()) row = map.find(kFallbackTypeCode);
  GUID::ConvertTo16Bytes(row->second.typeGuid, reinterpret_cast<char*>(e.typeGuid));
  storeName(e, row->second.name);
  GUID::Randomize(reinterpret_cast<char*>(e.uniqueGuid));
  return true;
}

bool GptPartitionTable::CreatePartitionEntries(const std::vector<std::unique_ptr<Partition>>& partitions) {
  if (loaded_ || !partitionEntries_.empty() || !mainHeader_ || !backupHeader_) return false;
  if (partitions.size() > kCreatedEntries) return false;
  // The array is built aside and moved in only when every partition fits, so a refusal leaves the
  // table without entries and the call can be repeated.
  std::vector<uint8_t> bytes(arrayBytes(*mainHeader_), 0);
  for (size_t i = 0; i < partitions.size(); ++i) {
    GptPartitionEntry e{};
    if (!partitions[i] || !fillEntry(e, *partitions[i])) return false;
    std::memcpy(bytes.data() + i * kEntryRecordSize, &e, kEntryRecordSize);
  }
  partitionEntries_ = std::move(bytes);
  finishCrcs();
  return true;
}

void GptPartitionTable::finishCrcs() {
  const uint32_t arrayCrc =
      CRC32::chksum(partitionEntries_.data(), static_cast<unsigned int>(partitionEntries_.size()));
  for (GPTHeader* h : {mainHeader_.get(), backupHeader_.get()}) {
    // The array's CRC lies inside the bytes the header CRC covers, so it must be set first. The
    // two headers differ in their sector fields, so each needs its own CRC.
    h->entriesCrc = arrayCrc;
    h->headerCrc = 0;
    h->headerCrc = CRC32::chksum(reinterpret_cast<const unsigned char*>(h), h->headerSize);
  }
}

void GptPartitionTable::SetProtectiveMbr(const MbrHeader& mbr) {
  protectiveMbr_ = std::make_unique<MbrHeader>(mbr);
}

bool GptPartitionTable::Save() {
  return guarded([this] {
    if (!device_ || !mainHeader_ || !backupHeader_ || !protectiveMbr_ || partitionEntries_.empty()) return false;
    // The sectors the headers were built for.
    if (device_->GetSectorSize() != sectorSize_) return false;
    const char* failed = "write partition entries failed";
    WriteBlocksOrThrow(*device_, partitionEntries_, mainHeader_->entriesLBA, "Save", failed);
    WriteBlocksOrThrow(*device_, partitionEntries_, backupHeader_->entriesLBA, "Save", failed);
    WriteBlocksOrThrow(*device_, bytesOf(*mainHeader_), mainHeader_->myLBA, "Save", "write main header failed");
    WriteBlocksOrThrow(*device_, bytesOf(*backupHeader_), backupHeader_->myLBA, "Save", "write backup header failed");
    // loadTable looks for the protective entry first. With this write last, a disk that had no
    // such entry still does not load as GPT when an earlier write fails.
    WriteBlocksOrThrow(*device_, bytesOf(*protectiveMbr_), 0, "Save", "write protective mbr failed");
    FlushOrThrow(*device_, "Save");
    return true;
  });
}

}  // namespace QMX
