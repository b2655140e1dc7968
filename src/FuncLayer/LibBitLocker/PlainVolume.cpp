/*
 * Serves an unlocked BitLocker volume as the plain bytes its file system expects. Open checks the
 * engine and fixes the geometry, the cipher and the merged list of zero ranges. After that ReadAt
 * widens a byte range to whole sectors, readSectors cuts it into chunks for the workers, and
 * readChunk reads the raw data, swaps in the relocated boot sectors, then zeroes or decrypts
 * sector by sector. Concurrent reads share what Open fixed, the worker pool behind its mutex, and
 * an atomic last error.
 */
#include "FuncLayer/LibBitLocker/PlainVolume.h"

#include <algorithm>
#include <cstring>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace bitlocker {

namespace {
using Range = PlainVolume::Range;

// Sorted, merged, clipped to [0, limit), empty and absent ones dropped.
std::vector<Range> normalise(std::vector<Range> ranges, uint64_t limit) {
  std::vector<Range> out;
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
  for (Range r : ranges) {
    // Offset 0 stands for an absent structure. Dropping offsets at or past the limit also keeps
    // the subtraction below from wrapping.
    if (r.offset == 0 || r.size == 0 || r.offset >= limit) continue;
    r.size = std::min(r.size, limit - r.offset);
    // Touching ranges merge as well as overlapping ones: {4096, 4096} and {8192, 512} become
    // {4096, 4608}. The max keeps a range lying wholly inside the previous one from shortening it.
    if (!out.empty() && r.offset <= out.back().offset + out.back().size) {
      const uint64_t end = std::max(out.back().offset + out.back().size, r.offset + r.size);
      out.back().size = end - out.back().offset;
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool inside(const std::vector<Range>& ranges, uint64_t o) {
  for (const Range& r : ranges) {
    // Relies on the order normalise leaves: once a range starts past o, no later one can hold it.
    if (o < r.offset) return false;
    if (o - r.offset < r.size) return true;
  }
  return false;
}
}  // namespace

PlainVolume::PlainVolume(const BitLockerManager& engine, unsigned threads) : engine_(engine), workers_(threads) {}

PlainVolume::~PlainVolume() = default;

std::unique_ptr<PlainVolume> PlainVolume::Open(const BitLockerManager& engine, BitLockerError* error,
                                               unsigned threads) {
  auto fail = [error](BitLockerError e) {
    if (error) *error = e;
    return nullptr;
  };
  const auto cipher = engine.Cipher();
  if (!cipher) return fail(BitLockerError::NotUnlocked);
  if (!cipher->usable()) return fail(BitLockerError::UnsupportedMethod);
  const uint64_t sector = engine.SectorSize();
  if (sector == 0) return fail(BitLockerError::UnsupportedSectorSize);
  const auto& m = engine.metadata();
  const uint64_t size = engine.PhysicalVolumeSize() / sector * sector;
  const uint64_t vbOffset = m.vblock_offset(), vbSize = m.vblock_size();
  // An offset below the size would make the relocated area overlap the first sectors it stands in
  // for. The last test subtracts only after vbOffset is known to be within size.
  if (vbSize == 0 || vbSize % sector != 0 || vbOffset < vbSize || vbOffset > size || vbSize > size - vbOffset) {
    return fail(BitLockerError::DamagedMetadata);
  }

  std::unique_ptr<PlainVolume> v(new PlainVolume(engine, threads));
  v->cipher_ = cipher;
  v->size_ = size;
  v->sector_ = uint32_t(sector);
  v->vblockOffset_ = vbOffset;
  v->vblockSize_ = vbSize;
  const auto& eow = m.metadata_ctrl().eow;
  std::vector<Range> zeros;
  zeros.reserve(6 + eow.convlog.size() + eow.bitmap.size());
  for (const auto& p : m.metadata_ctrl().information) zeros.push_back({p.offset, p.size});
  zeros.push_back({vbOffset, vbSize});
  const uint64_t eowSize = m.eow_alloc_align(std::max<uint64_t>(sector, 56 + 8 * m.eow_region_count()));
  for (uint64_t offset : m.eow_information_offset()) zeros.push_back({offset, eowSize});
  for (const auto& p : eow.convlog) zeros.push_back({p.offset, p.size});
  for (const auto& p : eow.bitmap) zeros.push_back({p.offset, p.size});
  v->zeros_ = normalise(std::move(zeros), size);
  if (error) *error = BitLockerError::None;
  return v;
}

bool PlainVolume::readChunk(uint8_t* out, uint64_t first, uint64_t count) const {
  const uint64_t s = sector_;
  try {
    engine_.ReadRawData(out, count * s, first * s);
    // The file system's first sectors live in the relocated area.
    const uint64_t vbSectors = vblockSize_ / s;
    // The read above filled these sectors from the start of the volume, so they are overwritten.
    // With 16 relocated sectors, a chunk of 20 from sector 10 takes 6 from the relocated area,
    // starting at its sector 10.
    if (first < vbSectors) {
      const uint64_t n = std::min(count, vbSectors - first);
      engine_.ReadRawData(out, n * s, vblockOffset_ + first * s);
    }
  } catch (const volume::VolumeManagerException&) {
    // Chunks may run on pool threads, where an escaping exception would end the process, so a
    // failed read becomes a result.
    return false;
  }
  const auto& m = engine_.metadata();
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t p = (first + i) * s;
    uint8_t* sector = out + i * s;
    if (p >= vblockSize_ && inside(zeros_, p)) {
      std::memset(sector, 0, s);
      continue;
    }
    // The metadata checks and the cipher take the offset where the sector is stored, not where the
    // view shows it; for relocated boot sectors the two differ.
    const uint64_t o = p < vblockSize_ ? vblockOffset_ + p : p;
    if (m.contains_metadata(o, s) || !m.stored_encrypted(o, sector)) continue;
    if (!cipher_->decrypt(sector, s, o)) return false;
  }
  return true;
}

bool PlainVolume::readSectors(uint8_t* out, uint64_t first, uint64_t count) const {
  const uint64_t perChunk = kChunk / sector_;
  // Rounds up: 5000 sectors of 512 bytes at 2048 a chunk make 3 chunks, the last of 904.
  const uint64_t chunks = (count + perChunk - 1) / perChunk;
  if (chunks <= 1) return readChunk(out, first, count);
  auto job = [&](size_t c) {
    const uint64_t start = c * perChunk;
    const uint64_t n = std::min(perChunk, count - start);
    return readChunk(out + start * sector_, first + start, n);
  };
  std::lock_guard lock(workersLock_);
  return workers_.run(chunks, job);
}

bool PlainVolume::ReadAt(void* buffer, uint64_t length, uint64_t offset) {
  if (length == 0) return true;
  if (!buffer || offset > size_ || length > size_ - offset) {
    lastError_ = BitLockerError::ReadFailed;
    return false;
  }
  const uint64_t s = sector_;
  auto* out = static_cast<uint8_t*>(buffer);
  // For offset 1000 and length 100 with 512-byte sectors, first is 1 and last is 2; the copy then
  // starts 488 bytes into the scratch buffer.
  const uint64_t first = offset / s, last = (offset + length - 1) / s;
  bool ok;
  if (offset % s == 0 && length % s == 0) {
    ok = readSectors(out, first, last - first + 1);
  } else {
    // Partial sectors at either end: read whole sectors aside, then copy.
    std::vector<uint8_t> scratch((last - first + 1) * s);
    ok = readSectors(scratch.data(), first, last - first + 1);
    if (ok) std::memcpy(out, scratch.data() + (offset - first * s), length);
  }
  if (!ok) lastError_ = BitLockerError::ReadFailed;
  return ok;
}

uint64_t PlainVolume::ReadSector(void* buffer, uint64_t sector, uint32_t count) {
  // Bounds the sector number before it is multiplied, so a huge one cannot wrap round to a valid
  // offset.
  if (sector > size_ / sector_) return 0;
  return ReadAt(buffer, uint64_t(count) * sector_, sector * sector_) ? count : 0;
}

uint64_t PlainVolume::WriteSector(const void*, uint64_t, uint32_t) { return 0; }

}  // namespace bitlocker
