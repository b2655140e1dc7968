/*
 * Judges a journal from its restart pages. Judge probes four bytes at each candidate offset and
 * calls loadRestart where they name a restart page. loadRestart checks the header before it
 * allocates the page, undoes the update sequence, and reduces the restart area to an LSN and a
 * clean flag. Judge then lets the page with the higher LSN decide.
 */
#include "FuncLayer/DiskParse/NtfsLogFile.h"

#include <bit>
#include <cstring>
#include <vector>

#include "FuncLayer/DiskParse/NtfsOnDisk.h"
#include "FuncLayer/DiskParse/NtfsUpdateSequence.h"

namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr uint16_t kNoClient = 0xFFFF;
constexpr uint16_t kVolumeIsClean = 0x0002;
constexpr uint32_t kMaxPage = 64 * 1024;
constexpr size_t kClientRecordBytes = 160;

bool magicIs(const uint8_t* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

bool pageSizeFits(uint32_t size) { return size >= 512 && size <= kMaxPage && std::has_single_bit(size); }

bool versionKnown(const NtfsRestartPageHeader& h) {
  return (h.majorVersion == 1 && (h.minorVersion == 0 || h.minorVersion == 1)) ||
         (h.majorVersion == 2 && h.minorVersion == 0);
}

bool headerFits(const NtfsRestartPageHeader& h) {
  if (!pageSizeFits(h.systemPageSize) || !pageSizeFits(h.logPageSize) || !versionKnown(h)) return false;
  if (h.usaOffset < sizeof(NtfsRestartPageHeader)) return false;
  // The array must end before the restart area: for a 4096-byte page with usaOffset 30, nine words
  // end at 30 + 18 = 48, the lowest offset the area can have.
  if (size_t{h.usaOffset} + 2u * h.usaCount > h.restartAreaOffset || h.restartAreaOffset % 8 != 0) return false;
  return size_t{h.restartAreaOffset} + sizeof(NtfsRestartArea) <= h.systemPageSize;
}

// A list head is either the end mark or an index into the client array.
bool listFits(uint16_t head, uint16_t clients) { return head == kNoClient || head < clients; }

bool areaFits(const NtfsRestartArea& a, size_t at, size_t pageSize) {
  if (at + a.restartAreaLength > pageSize || a.clientArrayOffset % 8 != 0) return false;
  if (a.clientArrayOffset < sizeof(NtfsRestartArea)) return false;
  // One client with its array at offset 48 needs a restart area of at least 48 + 160 = 208 bytes.
  if (size_t{a.clientArrayOffset} + a.logClients * kClientRecordBytes > a.restartAreaLength) return false;
  return listFits(a.clientFreeList, a.logClients) && listFits(a.clientInUseList, a.logClients);
}

}  // namespace

std::optional<NtfsLogFile::Restart> NtfsLogFile::loadRestart(const Reader& read, uint64_t at, uint64_t size) {
  NtfsRestartPageHeader h;
  // Judge passes `at` below `size`, so the subtraction cannot wrap.
  if (size - at < sizeof h || !read(at, sizeof h, reinterpret_cast<uint8_t*>(&h)) || !headerFits(h))
    return std::nullopt;
  if (h.systemPageSize > size - at) return std::nullopt;
  std::vector<uint8_t> page(h.systemPageSize);
  if (!read(at, page.size(), page.data()) || !NtfsUpdateSequence::Undo(page, h.usaOffset, h.usaCount))
    return std::nullopt;
  NtfsRestartArea a;
  // Copied after Undo, since an area that crosses the end of a stride would otherwise hold the
  // sequence number in place of its own word.
  std::memcpy(&a, page.data() + h.restartAreaOffset, sizeof a);
  if (!areaFits(a, h.restartAreaOffset, page.size())) return std::nullopt;
  // A page a check rewrote tells nothing of how Windows left the volume.
  const bool chkdsk = magicIs(page.data(), "CHKD");
  return Restart{a.currentLsn, !chkdsk && (a.clientInUseList == kNoClient || (a.flags & kVolumeIsClean))};
}

// Restart pages begin at 0 and at the system page size, which the second
// page's place tells: like the system's own check, look at 0 and then at
// every power of two from 512, until two pages were found, a log record page
// shows the restart area has ended, or an empty block follows a used one.
NtfsLogFile::State NtfsLogFile::Judge(const Reader& read, uint64_t size) {
  if (size < NtfsUpdateSequence::kStride) return State::Unreadable;
  bool empty = true;
  std::vector<Restart> found;
  for (uint64_t at = 0; at < size && size - at >= 4 && found.size() < 2; at = at ? at * 2 : 512) {
    uint8_t magic[4];
    if (!read(at, sizeof magic, magic)) return State::Unreadable;
    uint32_t word;
    std::memcpy(&word, magic, 4);
    if (word == kEmpty) {
      // Empty blocks are passed over until a used one is seen; after that, an empty one ends the
      // search.
      if (!empty) break;
      continue;
    }
    empty = false;
    if (magicIs(magic, "RCRD")) break;
    if (!magicIs(magic, "RSTR") && !magicIs(magic, "CHKD")) continue;
    // A page that fails its checks is skipped, not fatal, so the other copy can still decide.
    if (const auto restart = loadRestart(read, at, size)) found.push_back(*restart);
  }
  // Reached with `empty` still set when every probed word was 0xFFFFFFFF.
  if (empty) return State::Clean;
  if (found.empty()) return State::Unreadable;
  // On equal LSNs the first page found wins. With LSNs 100 and 250 the second decides, whatever
  // the first one's clean flag says.
  const Restart& newer = found.size() == 2 && found[1].currentLsn > found[0].currentLsn ? found[1] : found[0];
  return newer.clean ? State::Clean : State::NotClean;
}
