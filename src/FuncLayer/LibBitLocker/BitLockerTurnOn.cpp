/*
 * Turns BitLocker on for an NTFS volume: it finds free space for the metadata, creates the keys,
 * starts the conversion and then encrypts. The calls go open(), prepare(), run() on one object,
 * which keeps the device and the engine between them; run() answers NotHeld unless the engine is
 * still processing. prepare() either lays out a plain volume through admit(), freeRanges() and
 * SlotFinder, or goes on with a turn-on that stopped, using the same password. Volume exceptions
 * become BitLockerError values, and their text is kept for reason().
 */
#include "FuncLayer/LibBitLocker/BitLockerTurnOn.h"

#include <algorithm>
#include <utility>
#include <cstring>
#include <optional>
#include <vector>

#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/BareVolumeRule.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"
#include "FuncLayer/LibBitLocker/parser/parser_information.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/DeviceNodes.h"

namespace bitlocker {

namespace {
constexpr uint64_t kVblockSize = 8192;
// How many slots are read looking for a zeroed one before a free one will do.
constexpr int kZeroProbes = 64;

// Half-open: end is the first byte after the range, so [0, 8) and [8, 16) touch without
// overlapping.
struct Range {
  uint64_t begin;
  uint64_t end;
};

bool overlaps(const Range& a, const std::vector<Range>& taken) {
  return std::any_of(taken.begin(), taken.end(), [&](const Range& b) { return a.begin < b.end && b.begin < a.end; });
}

// The free byte ranges of the volume, from the NTFS allocation bitmap (units
// of 8 clusters), inside [low, end).
std::vector<Range> freeRanges(const UsedRunMap& used, uint64_t unit, uint64_t low, uint64_t end) {
  std::vector<Range> out;
  uint64_t at = 0;
  auto add = [&](uint64_t b, uint64_t e) {
    b = std::max(b, low);
    e = std::min(e, end);
    if (b < e) out.push_back({b, e});
  };
  // Walks the gaps between used runs, which must come in order of their start. With a unit of
  // 32768 and runs of 2 units at 0 and 1 unit at 5, the gaps are bytes 65536 to 163840 and 196608
  // to the end.
  for (const auto& [start, count] : used) {
    if (start > at) add(at * unit, start * unit);
    // The maximum keeps the position from moving back when a run lies inside an earlier one.
    at = std::max(at, start + count);
  }
  add(at * unit, end);
  return out;
}

// Remembers every slot it gives out, so one finder has to serve the whole layout; with a second
// one the metadata copies and the boot sectors could land on each other.
class SlotFinder {
 public:
  SlotFinder(const BitLockerManager& engine, std::vector<Range> free) : engine_(engine), free_(std::move(free)) {}

  // A free slot of `size` bytes aligned to `align`, at or after `target` if
  // there is one there, clear of what is taken; zeroed slots first.
  std::optional<Range> find(uint64_t size, uint64_t align, uint64_t target) {
    std::optional<Range> fallback;
    int probes = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (const Range& r : free_) {
        // The first pass takes space from the target on, the second the ranges that begin before
        // it. For target 1000, alignment 64 and a free range [600, 2000), the first pass starts at
        // 1024 and the second at 640.
        if (pass == 0 ? r.end <= target : r.begin >= target) continue;
        uint64_t at = utils::alignup2(std::max(r.begin, pass == 0 ? target : 0), align);
        for (; at + size <= r.end && probes < kZeroProbes; at += align) {
          const Range slot{at, at + size};
          if (overlaps(slot, taken_)) continue;
          if (!fallback) fallback = slot;
          // Only slots that are read count, not those skipped as taken, and both passes share the
          // one budget. When it is used up, the first free slot found is taken.
          ++probes;
          if (zeroed(slot)) return take(slot);
        }
        if (fallback && probes >= kZeroProbes) return take(*fallback);
      }
    }
    if (!fallback) return std::nullopt;
    return take(*fallback);
  }

 private:
  Range take(Range r) {
    taken_.push_back(r);
    return r;
  }
  bool zeroed(const Range& r) const {
    std::vector<uint8_t> bytes(r.end - r.begin);
    engine_.ReadRawData(bytes.data(), bytes.size(), r.begin);
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
  }

  const BitLockerManager& engine_;
  std::vector<Range> free_;
  std::vector<Range> taken_;
};

// Whether the metadata may go where the bitmap says: only into a volume
// that was shut down cleanly, and on a whole disk only when no partition
// table could stand beside its boot sector (the disk's free space would be
// its partitions', not the volume's).
BitLockerError admit(BlockSource* volume, bool wholeDisk) {
  if (wholeDisk) {
    const BareVolumeRule::Answer disk = BareVolumeRule::Ask(volume);
    if (!disk.readable) return BitLockerError::ReadFailed;
    if (!disk.bare()) return BitLockerError::PartitionedDisk;
  }
  const AllocationTrust::Answer trust = AllocationTrust::Judge(volume, 0);
  // Comes before the verdict, so a volume with another file system is NotNtfs whatever the verdict
  // on its map.
  if (trust.fileSystem != AllocationTrust::FileSystem::Ntfs) return BitLockerError::NotNtfs;
  switch (trust.verdict) {
    case AllocationTrust::Verdict::Trusted: return BitLockerError::None;
    case AllocationTrust::Verdict::NoMap: return BitLockerError::NotNtfs;
    case AllocationTrust::Verdict::NotClean: return BitLockerError::VolumeNotClean;
    case AllocationTrust::Verdict::Unreadable: return BitLockerError::ReadFailed;
    case AllocationTrust::Verdict::NotShutDown: return BitLockerError::WindowsNotShutDown;
    case AllocationTrust::Verdict::Disagrees: return BitLockerError::VolumeNeedsCheck;
  }
  return BitLockerError::NotNtfs;
}

std::unique_ptr<BitLockerManager> newEngine() { return std::make_unique<BitLockerManager>(); }
}  // namespace

BitLockerTurnOn::BitLockerTurnOn(const vc::DeviceNodes* nodes) : nodes_(nodes), make_(newEngine) {}
BitLockerTurnOn::BitLockerTurnOn() : BitLockerTurnOn(&vc::DeviceNodes::shared()) {}
BitLockerTurnOn::~BitLockerTurnOn() = default;

BitLockerError BitLockerTurnOn::open(const std::string& path) {
  // The old engine holds the descriptor of the device opened before, so it goes first. If the open
  // then fails, engine_ stays null and prepare() answers ReadFailed.
  engine_.reset();
  if (!device_.open(path, nodes_)) return BitLockerError::ReadFailed;
  path_ = path;
  engine_ = make_();
  try {
    engine_->SetVolume(device_.descriptor(), device_.offset(), device_.length());
  } catch (const volume::VolumeManagerException&) {
    engine_.reset();
    device_.close();
    return BitLockerError::ReadFailed;
  }
  return BitLockerError::None;
}

// Chooses the places and records them in the engine's metadata; it issues no write to the volume
// itself.
BitLockerError BitLockerTurnOn::layout() {
  CDiskIO io(path_, nodes_);
  if (!io.IsOpen()) return BitLockerError::ReadFailed;
  // Has to pass before the bitmap is used: on a volume that was not shut down cleanly, clusters
  // marked free may hold data.
  if (const BitLockerError e = admit(&io, !device_.partition()); e != BitLockerError::None) return e;
  CNtfsParse ntfs;
  ntfs.Init(&io, 0);
  UsedRunMap used;
  if (!ntfs.IsReady() || !ntfs.GetBitmap(&io, used)) return BitLockerError::NotNtfs;
  const uint64_t sector = ntfs.GetBytesPerSector(), cluster = sector * ntfs.GetSecPerCluster();
  // A cluster size of zero would make the division by sectors per cluster below fail.
  if ((sector != 512 && sector != 4096) || cluster == 0) return BitLockerError::NotNtfs;
  // Rounds down to whole sectors: 1000000 bytes with 512-byte sectors become 1953 sectors, or
  // 999936 bytes.
  const uint64_t volume = engine_->PhysicalVolumeSize() / sector * sector;
  const uint64_t clusters = ntfs.GetTotalSectors() / ntfs.GetSecPerCluster();
  // The last sector holds NTFS's backup boot sector, outside the bitmap.
  const uint64_t end = std::min(clusters * cluster, volume - sector);
  // The larger of the two, so that a copy starts on a cluster boundary even where clusters are
  // bigger than the block. It is also the lower limit of the free ranges, which keeps the boot
  // sector at offset 0 out of reach.
  const uint64_t block = information_block_size(), align = std::max(block, cluster);
  SlotFinder slots(*engine_, freeRanges(used, 8 * cluster, align, end));

  auto& m = engine_->metadata();
  m.volume_ctrl().bytes_per_sector = sector;
  m.volume_ctrl().sectors_per_cluster = ntfs.GetSecPerCluster();
  m.volume_ctrl().alloc_size = cluster;
  for (int i = 0; i < 3; ++i) {
    // The targets are a quarter, a half and three quarters of the volume, for 1 GiB at 256, 512
    // and 768 MiB, so the copies lie far apart where space allows.
    const auto slot = slots.find(block, align, volume / 4 * uint64_t(i + 1));
    if (!slot) return BitLockerError::NoRoom;
    m.metadata_ctrl().information[i] = {slot->begin, block};
  }
  // The relocated boot sectors right after the first copy, as Windows
  // places them, or wherever there is room.
  const uint64_t vbSize = std::max(kVblockSize, sector);
  auto vblock = slots.find(vbSize, std::max(cluster, sector), m.metadata_ctrl().information[0].offset + block);
  if (!vblock) return BitLockerError::NoRoom;
  m.metadata_ctrl().vblock = {vblock->begin, vbSize};
  return BitLockerError::None;
}

BitLockerError BitLockerTurnOn::prepare(const std::string& password) {
  if (!engine_) return BitLockerError::ReadFailed;
  // Filled again only by a fresh turn-on; when an earlier one is resumed, recovery_ stays empty.
  recovery_.clear();
  failure_.clear();
  try {
    const int status = engine_->GetBitLockerStatus();
    if (status != BitLockerManager::kStatusPlain) {
      // A turn-on that stopped: the same password goes on with it.
      const BitLockerError e = Unlock(*engine_, {Credential::Kind::Password, password});
      if (e != BitLockerError::None) return e;
      auto& m = engine_->metadata();
      const uint64_t volume = engine_->PhysicalVolumeSize() / engine_->SectorSize() * engine_->SectorSize();
      // Only a volume on its way to being encrypted can be continued here; one being turned off is
      // refused, as is one with eow regions.
      if (m.target_state() != MetadataRecorder::kEncrypted || m.eow_region_count() != 0) {
        return BitLockerError::NotConvertible;
      }
      resumed_ = true;
      // Encrypted to its end already: there is nothing left to do.
      done_ = m.encrypted_volume_size() == volume && !m.journal().active;
      engine_->LockVolume();
      return BitLockerError::None;
    }
    if (const BitLockerError e = layout(); e != BitLockerError::None) return e;
    // Set before GenerateKeys(), so the chosen algorithm is in place when the keys are made; 0
    // keeps the engine's own choice.
    if (method_ != 0) engine_->metadata().set_algorithm(method_);
    if (!engine_->GenerateKeys(password.c_str())) return BitLockerError::KeyNotAccepted;
    for (const auto& [id, p] : std::as_const(engine_->metadata()).get_protectors()) {
      if (const auto* r = std::get_if<recovery_passphrase_protector_t>(&p)) recovery_ = r->key;
    }
    // The volume is locked before the conversion starts, so that nothing else writes to it
    // meanwhile.
    engine_->LockVolume();
    engine_->Convert2BitLockerAndPause();
  } catch (const volume::ReaderException& e) {
    return failed(BitLockerError::ReadFailed, e.what());
  } catch (const volume::VolumeManagerException& e) {
    return failed(BitLockerError::WriteFailed, e.what());
  }
  // Stricter than run(): any end other than Finished is an error here, because run() needs the
  // converted volume.
  return engine_->LastConversionEnd() == BitLockerManager::ConversionEnd::Finished ? BitLockerError::None
                                                                                 : engine_->LastError();
}

BitLockerError BitLockerTurnOn::run(BitLockerManager::ProgressCallback callback, void* context) {
  if (!engine_ || !engine_->processing()) return BitLockerError::NotHeld;
  if (done_) return BitLockerError::None;
  failure_.clear();
  try {
    engine_->Encryption(callback, context);
  } catch (const volume::ReaderException& e) {
    return failed(BitLockerError::ReadFailed, e.what());
  } catch (const volume::VolumeManagerException& e) {
    return failed(BitLockerError::WriteFailed, e.what());
  }
  // Only Failed is an error. A pass that ended early without failing also gives None, so None
  // alone does not prove that the volume is encrypted to its end.
  return engine_->LastConversionEnd() == BitLockerManager::ConversionEnd::Failed ? engine_->LastError()
                                                                               : BitLockerError::None;
}

BitLockerError BitLockerTurnOn::failed(BitLockerError error, const char* what) {
  failure_ = what;
  OcLog::Error("BitLocker turn-on of " + path_ + ": " + failure_);
  return error;
}

// The kept text is used for read and write errors alone. A ReadFailed that came without an
// exception, as from layout(), finds failure_ cleared and gets the general description.
std::string BitLockerTurnOn::reason(BitLockerError error) const {
  if (!failure_.empty() && (error == BitLockerError::ReadFailed || error == BitLockerError::WriteFailed)) {
    return failure_;
  }
  return describe(error);
}

}  // namespace bitlocker
