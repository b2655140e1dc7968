/*
 * Encodes keys, salts, nested entries, text and volume geometry as the byte strings stored in a
 * metadata block. A value is its fixed header, where it has one, followed by its payload; entry()
 * then puts the common entry header in front, and the result can be nested as payload inside
 * another value. build_entries() differs from the encoders in that it fills a buffer the caller
 * has already sized. No state is kept between calls.
 */
#include "FuncLayer/LibBitLocker/builder/builder_entry_value.h"

#include <algorithm>
#include <cstring>

#include "FuncLayer/LibBitLocker/crypto/AesCcm.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker::builder::builder_entry_value {

using namespace metadata;

namespace {
// Copies the object's memory as it stands, so T must be trivially copyable, with the layout and
// byte order wanted on disk.
template <class T>
void append(bytes& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}
void append(bytes& out, const bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
}  // namespace

bool entry(uint16_t entry_type, uint16_t value_type, const bytes& value, bytes& out) {
  // The size field counts the header too. With an 8-byte header the largest accepted value is
  // 65527 bytes; on refusal `out` is left untouched.
  if (value.size() > 0xFFFF - sizeof(fve_entry_t)) return false;
  const fve_entry_t header{uint16_t(value.size() + sizeof(fve_entry_t)), entry_type, value_type, 1};
  // `out` is emptied before the value is read, so the two must not be the same vector.
  out.clear();
  append(out, header);
  append(out, value);
  return true;
}

bool value_key(uint16_t algorithm, const bytes& key, bytes& out) {
  out.clear();
  append(out, fve_value_key_header_t{algorithm, 0});
  append(out, key);
  return true;
}

// The pair of filetime and counter must not repeat under one key, because CCM loses its protection
// when a nonce is reused.
bool value_aes_ccm_encrypted_key(uint64_t filetime, uint32_t counter, const bytes& key, const bytes& plaintext,
                                 bytes& out) {
  const fve_value_nonce_t n{filetime, counter};
  bytes nonce(sizeof n);
  std::memcpy(nonce.data(), &n, sizeof n);
  bytes cipher, tag;
  if (!ccm_encrypt_aes(nonce, key, plaintext, cipher, tag)) {
    cipher.assign(plaintext.size(), 0);
    tag.assign(16, 0);
  }
  out = nonce;
  append(out, tag);
  append(out, cipher);
  return true;
}

bool value_stretch_key(uint16_t algorithm, const std::array<uint8_t, 16>& salt, const bytes& nested, bytes& out) {
  fve_value_stretch_key_header_t h{algorithm, 0, {}};
  std::memcpy(h.salt, salt.data(), 16);
  out.clear();
  append(out, h);
  append(out, nested);
  return true;
}

bool value_use_key(uint16_t algorithm, const bytes& nested, bytes& out) {
  out.clear();
  append(out, fve_value_key_header_t{algorithm, 0});
  append(out, nested);
  return true;
}

bool value_vmk_t(const uint8_t guid[16], uint64_t filetime, uint16_t protection, const bytes& first,
                 const bytes& second, bytes& out) {
  fve_value_vmk_header_t h{};
  std::memcpy(h.guid, guid, 16);
  h.filetime = filetime;
  h.protection = protection;
  out.clear();
  append(out, h);
  append(out, first);
  append(out, second);
  return true;
}

bool value_unicode_string(const std::u16string& text, bytes& out) {
  out.clear();
  // The terminating zero unit is part of the value: "AB" takes six bytes and an empty text takes
  // two.
  for (char16_t u : text) append(out, uint16_t(u));
  append(out, uint16_t(0));
  return true;
}

bool value_virtualized_block_t(uint64_t offset, uint64_t size, uint64_t extra_offset, uint32_t sector_size,
                               uint32_t alloc_size, bool encrypting, bool paused, const os_version_info& os,
                               bytes& out) {
  fve_value_virtualized_block_t v{};
  v.offset_and_size = {offset, size};
  v.ext_first = 5;
  // Leaves out the leading offset and size pair, which takes 16 bytes.
  v.ext_size = sizeof v - 16;
  // Gives 0x0A normally and 0x4A when paused; flags1 is set only for a paused decryption.
  v.flags0 = 0x0A | (paused ? 0x40 : 0);
  v.flags1 = (paused && !encrypting) ? 0x01 : 0;
  v.bytes_per_sector = sector_size;
  v.alloc_size = uint32_t(utils::alignup2(alloc_size, sector_size));
  v.os_major = os.major;
  v.os_minor = os.minor;
  v.os_build = os.build;
  v.os_platform = os.platform;
  v.sp_major = os.sp_major;
  v.sp_minor = os.sp_minor;
  v.suite_mask = os.suite_mask;
  v.product_type = os.product_type;
  v.const2 = 2;
  v.extra_offset = extra_offset;
  v.extra_size = extra_offset ? 65536 : 0;
  out.clear();
  append(out, v);
  return true;
}

bool value_offset_and_size(uint64_t offset, uint64_t size, bytes& out) {
  out.clear();
  append(out, fve_value_offset_and_size_t{offset, size});
  return true;
}

bool build_entries(const std::vector<bytes>& list, bytes& out) {
  size_t total = 0, pos = 0;
  for (const auto& e : list) {
    // The total adds up the sizes the entries declare, not their vector lengths; an entry shorter
    // than two bytes counts as zero.
    uint16_t size = 0;
    if (e.size() >= 2) std::memcpy(&size, e.data(), 2);
    total += size;
  }
  for (const auto& e : list) {
    uint16_t size = 0;
    if (e.size() >= 2) std::memcpy(&size, e.data(), 2);
    const size_t n = std::min<size_t>(size, e.size());
    if (pos + n > out.size()) break;
    std::memcpy(out.data() + pos, e.data(), n);
    pos += n;
  }
  // Declared sizes of 40 and 24 need an `out` of exactly 64 bytes. On false, the entries that
  // fitted have still been copied.
  return total == out.size();
}

}  // namespace bitlocker::builder::builder_entry_value
