// Feeds arbitrary bytes to the BitLocker metadata readers.
//
// The first byte picks the reader: 0 a metadata block (with and without a
// known volume master key), 1 the EOW structures, 2 a startup-key file,
// 3 a whole small volume through the engine and its decrypted view. The
// harness renews the CRC-32 values the structures carry, so mutations reach
// the checks behind them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/builder/builder_metadata.h"
#include "FuncLayer/LibBitLocker/parser/parse_bek.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace {

using Block = std::vector<uint8_t>;
constexpr size_t kBlock = 65536;
constexpr uint64_t kVolumeBytes = 512u << 10;

// A metadata object whose volume master key the harness may set.
class Metadata : public bitlocker::builder::builder_metadata {
 public:
  Metadata() : builder_metadata(0x8004) {
    volume_ctrl().volume_size = 64u << 20;
  }
  void setVmk() { vmk_key_.assign(32, 0x5A); }
};

// The block's CRC-32 renewed where its used size says the record is.
void renewCrc(Block& b) {
  const size_t used = size_t(b[8] | b[9] << 8) * 16;
  if (used == 0 || used + 8 > b.size()) return;
  const uint32_t crc = utils::crc32(b.data(), used);
  std::memcpy(b.data() + used + 4, &crc, 4);
}

void renewField(Block& b, size_t covered, size_t field) {
  if (covered > b.size() || field + 4 > covered) return;
  std::memset(b.data() + field, 0, 4);
  const uint32_t crc = utils::crc32(b.data(), covered);
  std::memcpy(b.data() + field, &crc, 4);
}

void metadataBlock(const uint8_t* data, size_t size) {
  Block b(data, data + std::min(size, kBlock));
  b.resize(kBlock, 0);
  renewCrc(b);
  for (bool vmk : {false, true}) {
    Metadata m;
    if (vmk) m.setVmk();
    m.try_get_protector<bitlocker::external_key_protector_t>("4381F759-C4F8-4DE0-BB61-FC33A831BDA5").ccm_key.fill(7);
    if (m.parse_information(b.data(), b.size())) {
      (void)m.volume_identifier();
      (void)m.fvek_key();
    }
    for (const auto& [id, p] : m.get_protectors()) (void)id;
  }
}

void eowStructures(const uint8_t* data, size_t size) {
  Metadata m;
  Block b(data, data + size);
  if (b.size() >= 12) {
    const size_t covered = size_t(b[10] | b[11] << 8);
    renewField(b, covered, 0x24);
  }
  if (!m.parse_eow_information(bitlocker::parser::ByteView(b))) {
    // A region count of its own, for the bitmap and log readers.
    m.metadata_ctrl().eow.resize(2);
    m.regions().resize(2);
  }
  Block header(b.begin(), b.begin() + std::min<size_t>(b.size(), 4096));
  renewField(header, header.size(), 0x38);
  uint64_t k = 0, z = 0;
  if (m.parse_eow_bitmap_header(bitlocker::parser::ByteView(header), k, z)) {
    Block records(b.begin() + header.size(), b.end());
    if (records.size() >= 2 * z && z >= 36) {
      records.resize(2 * z);
      renewField(records, z, 0x20);
      Block second(records.begin() + long(z), records.end());
      renewField(second, z, 0x20);
      std::copy(second.begin(), second.end(), records.begin() + long(z));
    }
    m.parse_eow_bitmap_record(bitlocker::parser::ByteView(records), k);
  }
  m.parse_convlog(bitlocker::parser::ByteView(b), k);
  (void)m.encrypted_from_offset(4096);
  (void)m.contains_metadata(4096, 512);
  (void)m.full_decrypted(true);
}

void keyFile(const uint8_t* data, size_t size) {
  std::array<uint8_t, 16> guid;
  std::array<uint8_t, 32> key;
  bitlocker::parser::parse_bek::parse_entries(Block(data, data + size), guid, key);
}

int volumeFile() {
  static const int fd = ::memfd_create("fuzz-bitlocker", MFD_CLOEXEC);
  return fd;
}

// The input is the start of a 512 KiB volume; the metadata blocks its boot
// sector names inside it get their CRC renewed.
void wholeVolume(const uint8_t* data, size_t size) {
  Block v(data, data + std::min<size_t>(size, kVolumeBytes));
  v.resize(kVolumeBytes, 0);
  for (int i = 0; i < 3; ++i) {
    uint64_t offset;
    std::memcpy(&offset, v.data() + 176 + 8 * i, 8);
    if (offset > kVolumeBytes - kBlock) continue;
    Block b(v.begin() + long(offset), v.begin() + long(offset + kBlock));
    renewCrc(b);
    std::copy(b.begin(), b.end(), v.begin() + long(offset));
  }
  const int fd = volumeFile();
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, v.data(), v.size(), 0) != ssize_t(v.size())) return;
  bitlocker::BitLockerManager engine;
  try {
    engine.SetVolume(fd, 0);
  } catch (...) {
    return;
  }
  engine.GetBitLockerStatus();
  engine.ParserBitLocker();
  bitlocker::protector_t records[4] = {};
  engine.GetProtectors(bitlocker::PROTECTOR_ALL, records, 4);
  bitlocker::protector_t key{};
  key.kind = bitlocker::PROTECTOR_EXTERNAL_KEY;
  std::memset(key.key, 7, 32);
  engine.SetProcessProtectorKey(key);
  if (!engine.ParserBitLocker()) return;
  auto plain = bitlocker::PlainVolume::Open(engine, nullptr, 1);
  if (!plain) return;
  uint8_t sector[4096];
  plain->ReadAt(sector, sizeof sector, 0);
  plain->ReadAt(sector, 1000, plain->Size() / 2 + 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 4) {
    case 0:
      metadataBlock(data + 1, size - 1);
      break;
    case 1:
      eowStructures(data + 1, size - 1);
      break;
    case 2:
      keyFile(data + 1, size - 1);
      break;
    case 3:
      wholeVolume(data + 1, size - 1);
      break;
  }
  return 0;
}
