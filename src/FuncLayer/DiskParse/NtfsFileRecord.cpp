#include "FuncLayer/DiskParse/NtfsFileRecord.h"

#include <cstring>

#include "FuncLayer/DiskParse/NtfsUpdateSequence.h"

namespace {

template <class T>
T load(const std::vector<uint8_t>& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

std::u16string utf16At(const std::vector<uint8_t>& bytes, size_t at, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units; ++i) text += static_cast<char16_t>(load<uint16_t>(bytes, at + 2 * i));
  return text;
}

}  // namespace

const NtfsRecordHeader& NtfsFileRecord::header() const {
  return *reinterpret_cast<const NtfsRecordHeader*>(bytes_.data());
}

bool NtfsFileRecord::Load(std::vector<uint8_t> bytes) {
  bytes_ = std::move(bytes);
  const bool ok = checkHeader() && undoUpdateSequence();
  if (!ok) bytes_.clear();
  return ok;
}

bool NtfsFileRecord::checkHeader() const {
  const size_t size = bytes_.size();
  if (size < ntfs::kFixupStride || size % ntfs::kFixupStride != 0) return false;
  const NtfsRecordHeader& h = header();
  if (std::memcmp(h.magic, "FILE", 4) != 0 || (h.flags & 0x01) == 0) return false;
  const size_t usaEnd = size_t{h.usaOffset} + 2u * h.usaCount;
  if (h.usaOffset < 42 || h.usaOffset % 2 != 0 || h.usaCount != size / ntfs::kFixupStride + 1) return false;
  if (usaEnd > ntfs::kFixupStride - 2) return false;
  if (h.usedSize > size || h.firstAttribute < usaEnd || h.firstAttribute >= h.usedSize) return false;
  return h.firstAttribute % 8 == 0;
}

bool NtfsFileRecord::undoUpdateSequence() {
  const NtfsRecordHeader h = header();
  return NtfsUpdateSequence::Undo(bytes_, h.usaOffset, h.usaCount);
}

uint64_t NtfsFileRecord::BaseRecord() const {
  return bytes_.empty() ? 0 : header().baseRecord & ntfs::kRecordNumberMask;
}

bool NtfsFileRecord::IsExtension() const { return !bytes_.empty() && header().baseRecord != 0; }

uint16_t NtfsFileRecord::SequenceNumber() const { return bytes_.empty() ? 0 : header().sequence; }

int64_t NtfsFileRecord::RecordNumber() const {
  if (bytes_.empty() || header().usaOffset < sizeof(NtfsRecordHeader)) return -1;
  return header().recordNumber;
}

template <class Visitor>
NtfsFileRecord::Lookup NtfsFileRecord::walk(Visitor visit) const {
  if (bytes_.empty()) return Lookup::Damaged;
  const uint32_t used = header().usedSize;
  uint32_t pos = header().firstAttribute;
  while (used - pos >= 4) {
    if (load<uint32_t>(bytes_, pos) == ntfs::kAttrEnd) return Lookup::Absent;
    if (used - pos < sizeof(NtfsAttributeHeader)) return Lookup::Damaged;
    const auto a = load<NtfsAttributeHeader>(bytes_, pos);
    if (a.length < sizeof(NtfsAttributeHeader) || a.length % 8 != 0 || a.length > used - pos) return Lookup::Damaged;
    switch (visit(pos, a)) {
      case Visit::Next: break;
      case Visit::Stop: return Lookup::Found;
      case Visit::Damaged: return Lookup::Damaged;
    }
    pos += a.length;
  }
  return Lookup::Damaged;  // no end marker inside the used size
}

NtfsFileRecord::Lookup NtfsFileRecord::FindAttribute(uint32_t type, uint32_t& offset, uint32_t& length,
                                                     std::u16string_view name) const {
  return find(type, name, std::nullopt, offset, length);
}

bool NtfsFileRecord::ChainEnds() const {
  return walk([](uint32_t, const NtfsAttributeHeader&) { return Visit::Next; }) == Lookup::Absent;
}

NtfsFileRecord::Lookup NtfsFileRecord::FindInstance(uint32_t type, std::u16string_view name, uint16_t instance,
                                                    uint32_t& offset, uint32_t& length) const {
  return find(type, name, instance, offset, length);
}

NtfsFileRecord::Lookup NtfsFileRecord::find(uint32_t type, std::u16string_view name, std::optional<uint16_t> instance,
                                            uint32_t& offset, uint32_t& length) const {
  return walk([&](uint32_t pos, const NtfsAttributeHeader& a) {
    if (a.type != type || (instance && a.instance != *instance)) return Visit::Next;
    if (a.nameLength && size_t{a.nameOffset} + 2u * a.nameLength > a.length) return Visit::Damaged;
    if (!nameIs(pos + a.nameOffset, a.nameLength, name)) return Visit::Next;
    offset = pos;
    length = a.length;
    return Visit::Stop;
  });
}

bool NtfsFileRecord::NonResidentRuns(uint32_t offset, uint32_t length, uint64_t totalClusters, RunPiece& piece,
                                     bool holes) const {
  if (length < sizeof(NtfsNonResidentAttribute)) return false;
  const auto a = load<NtfsNonResidentAttribute>(bytes_, offset);
  if (a.header.nonResident != 1 || a.runListOffset < sizeof(NtfsNonResidentAttribute)) return false;
  if (a.runListOffset >= length || a.highestVcn < a.lowestVcn) return false;
  std::vector<SRunInfo> runs;
  const auto decode = holes ? &NtfsRunList::DecodeMapped : &NtfsRunList::Decode;
  if (!decode(bytes_.data() + offset + a.runListOffset, length - a.runListOffset, totalClusters, runs)) return false;
  if (NtfsRunList::Clusters(runs) != a.highestVcn - a.lowestVcn + 1) return false;
  piece.lowestVcn = a.lowestVcn;
  piece.dataSize = a.dataSize;
  piece.initializedSize = a.initializedSize;
  piece.flags = a.header.flags;
  piece.compressionUnit = static_cast<uint8_t>(a.compressionUnit);
  piece.runs = std::move(runs);
  return true;
}

bool NtfsFileRecord::ResidentValue(uint32_t offset, uint32_t length, std::vector<uint8_t>& value) const {
  if (offset > bytes_.size() || length > bytes_.size() - offset || length < sizeof(NtfsResidentAttribute))
    return false;
  const auto a = load<NtfsResidentAttribute>(bytes_, offset);
  if (a.header.nonResident != 0 || a.valueOffset > length || a.valueLength > length - a.valueOffset) return false;
  const auto start = bytes_.begin() + offset + a.valueOffset;
  value.assign(start, start + a.valueLength);
  return true;
}

bool NtfsFileRecord::nameIs(size_t at, uint8_t units, std::u16string_view name) const {
  return units == name.size() && utf16At(bytes_, at, units) == name;
}

bool NtfsFileRecord::ParseAttributeList(const std::vector<uint8_t>& list, std::vector<ListedAttribute>& entries) {
  for (size_t pos = 0; pos < list.size();) {
    if (list.size() - pos < sizeof(NtfsAttributeListEntry)) return false;
    const auto e = load<NtfsAttributeListEntry>(list, pos);
    // A length below the fixed part (0 included) would never move on.
    if (e.length < sizeof(NtfsAttributeListEntry) || e.length > list.size() - pos) return false;
    if (e.nameLength && size_t{e.nameOffset} + 2u * e.nameLength > e.length) return false;
    entries.push_back({e, utf16At(list, pos + e.nameOffset, e.nameLength)});
    pos += e.length;
  }
  return true;
}

bool NtfsFileRecord::AllocatedRuns(uint64_t totalClusters, std::vector<SRunInfo>& runs) const {
  return walk([&](uint32_t pos, const NtfsAttributeHeader& a) {
    if (!a.nonResident) return Visit::Next;
    if (a.length < sizeof(NtfsNonResidentAttribute)) return Visit::Damaged;
    const auto n = load<NtfsNonResidentAttribute>(bytes_, pos);
    if (n.runListOffset < sizeof(NtfsNonResidentAttribute) || n.runListOffset >= a.length) return Visit::Damaged;
    const bool decoded = NtfsRunList::DecodeAllocated(bytes_.data() + pos + n.runListOffset,
                                                      a.length - n.runListOffset, totalClusters, runs);
    return decoded ? Visit::Next : Visit::Damaged;
  }) == Lookup::Absent;
}

NtfsFileRecord::Use NtfsFileRecord::UseOf(const uint8_t* bytes, size_t size) {
  if (size < sizeof(NtfsRecordHeader)) return Use::Free;
  if (std::memcmp(bytes, "BAAD", 4) == 0) return Use::Unknown;
  NtfsRecordHeader h;
  std::memcpy(&h, bytes, sizeof h);
  return std::memcmp(h.magic, "FILE", 4) == 0 && (h.flags & 0x01) ? Use::InUse : Use::Free;
}
