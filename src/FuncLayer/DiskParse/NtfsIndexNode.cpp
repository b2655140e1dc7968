/*
 * Turns the raw bytes of an index node into entries_. LoadRoot and LoadBlock clear the old
 * entries, check what is particular to their source and pass parse the offset of the index header
 * both layouts share; parse then walks the entries through parseEntry. A failed load can leave the
 * entries read before the fault in entries_, so go by the return value.
 */
#include "FuncLayer/DiskParse/NtfsIndexNode.h"

#include <cstddef>
#include <cstring>

#include "FuncLayer/DiskParse/NtfsOnDisk.h"
#include "FuncLayer/DiskParse/NtfsUpdateSequence.h"

namespace {

constexpr uint16_t kHasSubnode = 0x01;
constexpr uint16_t kLastEntry = 0x02;
constexpr uint8_t kLargeIndex = 0x01;

// Copies instead of casting because `at` may be unaligned for T. It checks no bounds; the caller
// must have done so.
template <class T>
T load(const std::vector<uint8_t>& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

}  // namespace

bool NtfsIndexNode::LoadRoot(const std::vector<uint8_t>& value) {
  entries_.clear();
  if (value.size() < sizeof(NtfsIndexRoot)) return false;
  const auto root = load<NtfsIndexRoot>(value, 0);
  blockSize_ = root.blockSize;
  hasBlocks_ = root.header.flags & kLargeIndex;
  return parse(value, offsetof(NtfsIndexRoot, header));
}

bool NtfsIndexNode::LoadBlock(std::vector<uint8_t> bytes, uint64_t vcn) {
  entries_.clear();
  if (bytes.size() < NtfsUpdateSequence::kStride) return false;
  const auto h = load<NtfsIndexBlockHeader>(bytes, 0);
  if (std::memcmp(h.magic, "INDX", 4) != 0 || h.vcn != vcn) return false;
  // The array may not overlap the header. `h` was copied before Undo, which rewrites just the last
  // word of each stride, so its fields still hold.
  if (h.usaOffset < sizeof h || !NtfsUpdateSequence::Undo(bytes, h.usaOffset, h.usaCount)) return false;
  return parse(bytes, offsetof(NtfsIndexBlockHeader, header));
}

bool NtfsIndexNode::parse(const std::vector<uint8_t>& bytes, size_t headerAt) {
  const auto h = load<NtfsIndexHeader>(bytes, headerAt);
  if (h.indexLength > bytes.size() - headerAt || h.entriesOffset < sizeof h || h.entriesOffset > h.indexLength)
    return false;
  const size_t end = headerAt + h.indexLength;
  for (size_t at = headerAt + h.entriesOffset; at < end;) {
    size_t length = 0;
    if (!parseEntry(bytes, at, end, length)) return false;
    // parseEntry refuses an empty name in other entries, so an empty one marks the last.
    if (entries_.back().name.empty()) return true;  // the last entry
    at += length;
  }
  return false;  // no last entry inside the used length
}

bool NtfsIndexNode::parseEntry(const std::vector<uint8_t>& bytes, size_t at, size_t end, size_t& length) {
  if (end - at < sizeof(NtfsIndexEntryHeader)) return false;
  const auto e = load<NtfsIndexEntryHeader>(bytes, at);
  const size_t subnodeBytes = e.flags & kHasSubnode ? 8 : 0;
  // The minimum length also keeps the walk in parse moving: a length of 0 would loop forever.
  if (e.length % 8 != 0 || e.length > end - at || e.length < sizeof e + subnodeBytes) return false;
  Entry entry;
  entry.fileReference = e.fileReference;
  if (subnodeBytes) entry.subnode = load<uint64_t>(bytes, at + e.length - 8);
  if (!(e.flags & kLastEntry)) {
    // With a subnode and a five-unit name, length 104 leaves room for 104 - 16 - 8 = 80 bytes; the
    // key takes 66 + 10 = 76, and the VCN lies at byte 96.
    const size_t room = e.length - sizeof e - subnodeBytes;
    if (e.keyLength > room || e.keyLength < sizeof(NtfsFileNameKey)) return false;
    const auto key = load<NtfsFileNameKey>(bytes, at + sizeof e);
    if (key.nameLength == 0 || sizeof key + 2u * key.nameLength > e.keyLength) return false;
    for (size_t i = 0; i < key.nameLength; ++i)
      entry.name += static_cast<char16_t>(load<uint16_t>(bytes, at + sizeof e + sizeof key + 2 * i));
  }
  entries_.push_back(std::move(entry));
  length = e.length;
  return true;
}
