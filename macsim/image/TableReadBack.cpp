#include "image/TableReadBack.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Platform/MbrListing.h"
#include "image/Backing.h"
#include "image/OnDisk.h"

namespace macsim::TableReadBack {
namespace {

constexpr uint64_t kMaxArrayBytes = 4u << 20;
constexpr uint32_t kMinEntryBytes = 128, kMaxEntryBytes = 4096;

// Nothing, saying why.
std::nullopt_t none(std::string* why, const std::string& text) {
  if (why) *why = text;
  return std::nullopt;
}

// The CRC-32 GPT uses (IEEE 802.3, reflected).
uint32_t crc32(const char* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint8_t>(data[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `n` bytes at `offset` as the device holds them; nothing, with `why` in the
// system's words where it gave some, when they cannot be read.
std::optional<std::string> deviceBytes(const Backing& b, uint64_t offset, size_t n, std::string* why) {
  std::string bytes(n, '\0');
  errno = 0;
  if (b.readFromDevice(offset, bytes.data(), n)) return bytes;
  return none(why, std::string("the table cannot be read from the disk") +
                       (errno ? std::string(": ") + std::strerror(errno) : b.error().empty() ? "" : " (" + b.error() + ")"));
}

// A GUID's bytes as its text: the first three fields are stored little-endian.
std::string guidText(const unsigned char* g) {
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3], g[2],
                g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

struct GptHalf {
  std::string type;        // of the entry asked for
  uint64_t alternate = 0;  // the other header's sector
};

// The header at `lba` passes its checks (signature, its own sector, CRC, an
// entry array inside the disk); nothing when it does not.
std::optional<OnDisk::GptHeader> checkedHeader(const std::string& block, uint64_t lba, uint64_t sectors) {
  OnDisk::GptHeader h{};
  if (!OnDisk::load(block, h) || std::memcmp(h.signature, "EFI PART", 8) != 0 || h.myLba != lba) return std::nullopt;
  if (h.headerSize < sizeof h || h.headerSize > block.size()) return std::nullopt;
  std::string covered = block.substr(0, h.headerSize);
  std::memset(covered.data() + offsetof(OnDisk::GptHeader, headerCrc), 0, sizeof h.headerCrc);
  if (crc32(covered.data(), covered.size()) != h.headerCrc) return std::nullopt;
  const uint64_t arrayBytes = uint64_t{h.entryCount} * h.entrySize;
  const uint64_t sectorBytes = block.size();
  const bool sized = h.entrySize >= kMinEntryBytes && h.entrySize <= kMaxEntryBytes && arrayBytes <= kMaxArrayBytes;
  if (!sized || h.entriesLba >= sectors || (arrayBytes + sectorBytes - 1) / sectorBytes > sectors - h.entriesLba) {
    return std::nullopt;
  }
  return h;
}

// The header at `lba` and its entry array, read from the device and checked.
std::optional<GptHalf> gptHalf(const Backing& b, uint64_t lba, int index, std::string* why) {
  const uint32_t sector = b.sectorSize();
  const uint64_t sectors = b.size() / sector;
  const std::string half = lba == 1 ? "main" : "backup";
  if (lba >= sectors) return none(why, "the " + half + " GPT header lies outside the disk");
  const auto block = deviceBytes(b, lba * sector, sector, why);
  if (!block) return std::nullopt;
  const std::optional<OnDisk::GptHeader> h = checkedHeader(*block, lba, sectors);
  if (!h) return none(why, "the " + half + " GPT header on the disk does not check");
  if (index < 1 || static_cast<uint32_t>(index) > h->entryCount) {
    return none(why, "the " + half + " GPT on the disk has no entry " + std::to_string(index));
  }
  const auto array = deviceBytes(b, h->entriesLba * sector, size_t{h->entryCount} * h->entrySize, why);
  if (!array) return std::nullopt;
  if (crc32(array->data(), array->size()) != h->entriesCrc) {
    return none(why, "the " + half + " GPT entry array on the disk does not check");
  }
  const auto* entry = reinterpret_cast<const unsigned char*>(array->data()) + size_t(index - 1) * h->entrySize;
  return GptHalf{guidText(entry), h->alternateLba};
}

// Both halves name one type: a disk whose backup kept old bytes is read so
// by whoever falls back to it.
std::optional<std::string> gptType(const Backing& b, int index, std::string* why) {
  const std::optional<GptHalf> main = gptHalf(b, 1, index, why);
  if (!main) return std::nullopt;
  if (main->alternate <= 1) return none(why, "the main GPT header on the disk names no backup");
  const std::optional<GptHalf> backup = gptHalf(b, main->alternate, index, why);
  if (!backup) return std::nullopt;
  if (backup->type != main->type) {
    return none(why, "the main GPT on the disk gives partition " + std::to_string(index) + " the type " + main->type +
                         ", its backup " + backup->type);
  }
  return main->type;
}

// The entry as the kernel lists it, from records read off the device.
std::optional<std::string> mbrType(const Backing& b, int index, std::string* why) {
  const uint32_t sector = b.sectorSize();
  auto readRecord = [&](uint64_t at, uint8_t* out) {
    const auto record = deviceBytes(b, at * sector, vc::MbrListing::kRecordBytes, why);
    if (record) std::memcpy(out, record->data(), record->size());
    return record.has_value();
  };
  uint8_t first[vc::MbrListing::kRecordBytes];
  if (!readRecord(0, first)) return std::nullopt;
  const vc::MbrListing::Listing listing = vc::MbrListing::read(first, b.size() / sector, readRecord);
  if (listing.end == vc::MbrListing::Listing::End::ReadFailed) return std::nullopt;
  if (!listing.usable()) return none(why, "the MBR on the disk does not check");
  for (const vc::MbrListing::Entry& e : listing.partitions) {
    if (e.number != static_cast<uint32_t>(index)) continue;
    char type[8];
    std::snprintf(type, sizeof type, "0x%02x", unsigned(e.type));
    return std::string(type);
  }
  return none(why, "the MBR on the disk lists no partition " + std::to_string(index));
}

}  // namespace

std::optional<std::string> entryType(const std::string& path, const std::string& scheme, int index, std::string* why) {
  const auto b = Backing::open(path, O_RDONLY);
  if (!b) return none(why, "cannot open " + path + ": " + std::strerror(errno));
  if (b->size() == 0 || b->sectorSize() == 0) return none(why, "the disk's size cannot be read");
  return scheme == "GPT" ? gptType(*b, index, why) : mbrType(*b, index, why);
}

}  // namespace macsim::TableReadBack
