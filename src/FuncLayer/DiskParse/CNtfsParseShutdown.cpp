// CNtfsParse: whether Windows shut the volume down fully.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/NtfsIndexNode.h"

namespace {

constexpr std::u16string_view kHiberfile = u"hiberfil.sys";
constexpr std::u16string_view kFileNames = u"$I30";
// A file reference packs the record number into its low 48 bits and a sequence number into the top
// 16: 0x0005000000000023 is record 0x23 at sequence 5.
constexpr uint64_t kSequenceShift = 48;

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Windows matches names without case; only ASCII letters matter for the
// names looked for here.
bool sameName(std::u16string_view a, std::u16string_view b) {
  // The sizes are compared first because std::equal takes no end for the second range and would
  // read past a shorter name.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return lower(x) == lower(y);
         });
}

// ntfs-3g reads this much of hiberfil.sys, and mounts read-write only when
// all of it is there.
constexpr uint64_t kHiberHeader = 4096;

// The signatures of a hibernation file Windows will resume from.
bool resumable(const uint8_t* head) {
  std::string word(reinterpret_cast<const char*>(head), 4);
  for (char& c : word) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
  return word == "hibr" || word == "wake";
}

}  // namespace

// Hibernation is asked first and outranks the log. A failed look at hiberfil.sys does not end the
// check: a log that is not clean still answers LogNotClean, and only otherwise does the failure
// become Unreadable.
CNtfsParse::Shutdown CNtfsParse::GetShutdownState(BlockSource* device, std::string* why) {
  std::string reason;
  const auto answer = [&](Shutdown state) {
    if (why) *why = state == Shutdown::Full ? std::string() : reason;
    return state;
  };
  if (!m_bReady || !device) return answer(Shutdown::Unreadable);
  const std::optional<bool> sleeping = hibernated(device, reason);
  if (sleeping == true) return answer(Shutdown::Hibernated);
  const NtfsLogFile::State log = journal(device);
  if (log == NtfsLogFile::State::NotClean) {
    reason = "$LogFile holds work Windows has not yet done";
    return answer(Shutdown::LogNotClean);
  }
  if (log != NtfsLogFile::State::Clean) reason = "$LogFile cannot be read";
  // A true value has already returned, so a filled `sleeping` here means a definite no. Full needs
  // both that and a clean log; an empty optional must not pass for "not hibernated".
  return answer(sleeping && log == NtfsLogFile::State::Clean ? Shutdown::Full : Shutdown::Unreadable);
}

NtfsLogFile::State CNtfsParse::journal(BlockSource* device) {
  NtfsFileRecord record;
  NtfsData data;
  if (!GetSectorDataAndFix(device, ntfs::kLogFileRecord, record) || record.BaseRecord() != 0 ||
      !GetFileDataFrom80H20H(device, record, ntfs::kLogFileRecord, data))
    return NtfsLogFile::State::Unreadable;
  return NtfsLogFile::Judge(
      [&](uint64_t offset, uint64_t length, uint8_t* out) { return readData(device, data, offset, length, out); },
      data.dataSize);
}

// An empty result means unknown, which the caller keeps apart from false. An absent file and a
// whole header without a known signature both give false.
std::optional<bool> CNtfsParse::hibernated(BlockSource* device, std::string& why) {
  std::optional<uint64_t> reference;
  if (!findInRoot(device, kHiberfile, reference)) {
    why = "the index of the root folder cannot be read";
    return std::nullopt;
  }
  if (!reference) return false;
  std::vector<uint8_t> head(kHiberHeader);
  // Passed in as the room in `head`, this comes back as the number of bytes the file really
  // supplied, at most 4096.
  uint64_t length = head.size();
  if (!readFileStart(device, *reference, head.data(), length)) {
    why = "the start of hiberfil.sys cannot be read";
    return std::nullopt;
  }
  // Shorter than its header, it may be what a hibernation left half
  // written: ntfs-3g then refuses to write the volume, and so do we.
  if (length < kHiberHeader) {
    why = "hiberfil.sys holds " + std::to_string(length) + " bytes, fewer than the " + std::to_string(kHiberHeader) +
          " of a hibernation file's header";
    return true;
  }
  if (!resumable(head.data())) return false;
  why = "hiberfil.sys begins with \"" + std::string(head.begin(), head.begin() + 4) + "\"";
  return true;
}

// The result says whether the search could be completed, not whether the name exists: an absent
// name gives true with `reference` left empty. Every reachable node is visited instead of
// descending by sort order, so the answer does not depend on how the entries are ordered.
bool CNtfsParse::findInRoot(BlockSource* device, std::u16string_view name, std::optional<uint64_t>& reference) {
  using Lookup = NtfsFileRecord::Lookup;
  NtfsFileRecord root;
  NtfsAttribute indexRoot, blocks;
  NtfsIndexNode node;
  if (!GetSectorDataAndFix(device, ntfs::kRootRecord, root) || root.BaseRecord() != 0 ||
      readAttribute(device, root, ntfs::kRootRecord, {ntfs::kAttrIndexRoot, kFileNames}, indexRoot) != Lookup::Found ||
      !indexRoot.resident || !node.LoadRoot(indexRoot.value))
    return false;
  const bool hasBlocks = node.HasBlocks();
  const uint64_t blockSize = node.BlockSize();
  // These bounds hold before the size is used to allocate a block or to pick the unit of block
  // numbers. An index kept wholly in the root skips them.
  if (hasBlocks && (blockSize < 512 || blockSize > 65536 || blockSize % 512 != 0 ||
                    readAttribute(device, root, ntfs::kRootRecord, {ntfs::kAttrIndexAllocation, kFileNames}, blocks) !=
                        Lookup::Found ||
                    blocks.resident))
    return false;
  const uint64_t size = blocks.data.dataSize;
  // Index blocks smaller than a cluster are numbered in 512-byte units.
  const uint64_t vcnBytes = blockSize >= clusterBytes() ? clusterBytes() : 512;
  std::vector<uint64_t> pending;
  std::set<uint64_t> seen;
  for (;;) {
    for (const NtfsIndexNode::Entry& e : node.Entries()) {
      if (sameName(e.name, name)) {
        reference = e.fileReference;
        return true;
      }
      // Child numbers are copied out before LoadBlock below replaces the contents of `node`.
      if (e.subnode) pending.push_back(*e.subnode);
    }
    if (pending.empty()) return true;
    const uint64_t vcn = pending.back();
    pending.pop_back();
    // A block reached twice fails the search, which also ends loops in a damaged tree. The
    // division test comes first so that the product cannot overflow nor the subtraction wrap. With
    // 8192 bytes, 4096-byte units and blocks, number 1 leaves 4096 and passes; number 2 leaves 0
    // and fails.
    if (!hasBlocks || !seen.insert(vcn).second || vcn > size / vcnBytes || size - vcn * vcnBytes < blockSize)
      return false;
    std::vector<uint8_t> block(blockSize);
    if (!readData(device, blocks.data, vcn * vcnBytes, blockSize, block.data()) ||
        !node.LoadBlock(std::move(block), vcn))
      return false;
  }
}

// On entry `length` is the capacity of `out`; on success it is the smaller of that and the
// stream's size, so a short file is no failure.
bool CNtfsParse::readFileStart(BlockSource* device, uint64_t reference, uint8_t* out, uint64_t& length) {
  const uint64_t number = reference & ntfs::kRecordNumberMask;
  const auto sequence = static_cast<uint16_t>(reference >> kSequenceShift);
  NtfsFileRecord file;
  if (!GetSectorDataAndFix(device, number, file) || file.BaseRecord() != 0) return false;
  // A sequence of 0 in the reference skips the comparison.
  if (sequence != 0 && file.SequenceNumber() != sequence) return false;  // the entry outlived its file
  NtfsAttribute data;
  if (readAttribute(device, file, number, NtfsStream(), data) != NtfsFileRecord::Lookup::Found) return false;
  if (data.resident) {
    length = std::min<uint64_t>(length, data.value.size());
    std::copy_n(data.value.begin(), length, out);
    return true;
  }
  length = std::min(length, data.data.dataSize);
  return readData(device, data.data, 0, length, out);
}
