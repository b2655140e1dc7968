/*
 * Builds a metadata block in two stages that share the nonce counter, the volume master key and
 * the protector registry. build_entries() produces the entry list, encrypting keys on the way;
 * build_information() then pads that list, puts the two headers in front and appends a checksum
 * record encrypted under the same master key. The entries should be built first, because the block
 * header records where the counter stands after them. Calls that encrypt advance counter_ even if
 * the block is refused later, so a retry takes fresh nonces.
 */
#include "FuncLayer/LibBitLocker/builder/builder_information.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker::builder {

using namespace metadata;
namespace value = builder_entry_value;
using bytes = builder_information::bytes;

namespace {
template <size_t N>
bytes toBytes(const std::array<uint8_t, N>& a) {
  return bytes(a.begin(), a.end());
}

template <class T>
void append(bytes& out, const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  out.insert(out.end(), p, p + sizeof(T));
}

// The registry entry of `T` whose ID is the GUID text of `guid`.
template <class T>
const T* findProtector(const protector_registry& registry, const uint8_t guid[16]) {
  const std::string id = utils::from_guid(guid);
  for (const auto& [key, p] : registry) {
    // The type has to match as well as the ID, so an ID registered for another kind of protector
    // gives null. The pointer refers into the registry and is valid only while that element stays
    // in place.
    if (key == id && std::holds_alternative<T>(p)) return &std::get<T>(p);
  }
  return nullptr;
}
}  // namespace

bool builder_information::entry_property_from_key(uint16_t algorithm, const bytes& key, bytes& out) const {
  bytes v;
  return value::value_key(algorithm, key, v) && value::entry(ENTRY_PROPERTY, VALUE_KEY, v, out);
}

bool builder_information::entry_property_from_aes_ccm_encrypted_key(uint64_t time, uint32_t counter, const bytes& key,
                                                                    const bytes& plaintext, bytes& out) const {
  bytes v;
  return value::value_aes_ccm_encrypted_key(time, counter, key, plaintext, v) &&
         value::entry(ENTRY_PROPERTY, VALUE_AES_CCM_ENCRYPTED_KEY, v, out);
}

bool builder_information::entry_property_from_stretch_key(uint16_t algorithm, const std::array<uint8_t, 16>& salt,
                                                          const bytes& nested, bytes& out) const {
  bytes v;
  return value::value_stretch_key(algorithm, salt, nested, v) && value::entry(ENTRY_PROPERTY, VALUE_STRETCH_KEY, v, out);
}

bool builder_information::entry_property_from_use_key(uint16_t algorithm, const bytes& nested, bytes& out) const {
  bytes v;
  return value::value_use_key(algorithm, nested, v) && value::entry(ENTRY_PROPERTY, VALUE_USE_KEY, v, out);
}

// The post-increment hands over the current value and leaves the next one for the following call.
// Encrypting around this method with a fixed counter would risk repeating a nonce under the same
// key.
bool builder_information::wrap(uint64_t time, const bytes& key, const bytes& plain, bytes& out) {
  return entry_property_from_aes_ccm_encrypted_key(time, counter_++, key, plain, out);
}

// The two halves point in opposite directions. The first stores the salt and the
// passphrase-derived key encrypted under the master key, so a holder of the master key can recover
// the derived key. The second stores the master key encrypted under the derived key, which is the
// way in from a passphrase. Takes two counter values.
bool builder_information::entry_vmk_from_passphrase(uint64_t time, const uint8_t guid[16], bytes& out) {
  const auto* p = findProtector<passphrase_protector_t>(protectors_, guid);
  if (!p) return false;
  bytes keyProp, check, first, vmkProp, second, v;
  entry_property_from_key(PASSPHRASE, toBytes(p->ccm_key), keyProp);
  wrap(time, vmk_key_, keyProp, check);
  entry_property_from_stretch_key(STRETCH_KEY_1, p->salt, check, first);
  entry_property_from_key(VMK, vmk_key_, vmkProp);
  wrap(time, toBytes(p->ccm_key), vmkProp, second);
  return value::value_vmk_t(guid, time, MODE_PASSPHRASE, first, second, v) &&
         value::entry(ENTRY_VMK, VALUE_VOLUME_MASTER_KEY, v, out);
}

// Works like the passphrase entry, but the stretch-key property nests two encrypted keys, the
// short key first and then the full derived key. Only the full key encrypts the master key. Takes
// three counter values.
bool builder_information::entry_vmk_from_recovery_passphrase(uint64_t time, const uint8_t guid[16], bytes& out) {
  const auto* r = findProtector<recovery_passphrase_protector_t>(protectors_, guid);
  if (!r) return false;
  bytes shortProp, check1, keyProp, check2, first, vmkProp, second, v;
  entry_property_from_key(STRETCH_KEY, toBytes(r->short_key), shortProp);
  wrap(time, vmk_key_, shortProp, check1);
  entry_property_from_key(RECOVERY_PASSPHRASE, toBytes(r->ccm_key), keyProp);
  wrap(time, vmk_key_, keyProp, check2);
  bytes nested = check1;
  nested.insert(nested.end(), check2.begin(), check2.end());
  entry_property_from_stretch_key(STRETCH_KEY, r->salt, nested, first);
  entry_property_from_key(VMK, vmk_key_, vmkProp);
  wrap(time, toBytes(r->ccm_key), vmkProp, second);
  return value::value_vmk_t(guid, time, MODE_RECOVERY_PASSPHRASE, first, second, v) &&
         value::entry(ENTRY_VMK, VALUE_VOLUME_MASTER_KEY, v, out);
}

bool builder_information::entry_vmk_from_external_key(uint64_t time, const uint8_t guid[16], bytes& out) {
  const auto* e = findProtector<external_key_protector_t>(protectors_, guid);
  if (!e) return false;
  const bytes k = toBytes(e->ccm_key);
  bytes externProp, check1, vmkProp, check2, first, second, v;
  entry_property_from_key(EXTERN_KEY, k, externProp);
  wrap(time, vmk_key_, externProp, check1);
  entry_property_from_key(VMK, vmk_key_, vmkProp);
  wrap(time, k, vmkProp, check2);
  bytes nested = check1;
  nested.insert(nested.end(), check2.begin(), check2.end());
  entry_property_from_use_key(EXTERN_KEY, nested, first);
  // Encrypts the same master key property under the same key as check2, but with a new counter
  // value, so the nonce and ciphertext differ from the nested copy.
  wrap(time, k, vmkProp, second);
  return value::value_vmk_t(guid, time, MODE_STARTUP_KEY, first, second, v) &&
         value::entry(ENTRY_VMK, VALUE_VOLUME_MASTER_KEY, v, out);
}

bool builder_information::entry_vmk_from_autounlock(uint64_t, const uint8_t[16], bytes&) const { return false; }

// The FVEK is first wrapped as a key property that names the volume's algorithm, so the cipher to
// use travels inside the encrypted part. The encrypted value then goes straight into an FVEK
// entry, not into a property as wrap() would do.
bool builder_information::entry_fvek_from_vmk(uint64_t time, bytes& out) {
  bytes keyProp, v;
  entry_property_from_key(algorithm_, fvek_, keyProp);
  return value::value_aes_ccm_encrypted_key(time, counter_++, vmk_key_, keyProp, v) &&
         value::entry(ENTRY_FVEK, VALUE_AES_CCM_ENCRYPTED_KEY, v, out);
}

bool builder_information::entry_drive_label(const std::u16string& text, bytes& out) {
  bytes v;
  value::value_unicode_string(text, v);
  if (!value::entry(ENTRY_DRIVE_LABEL, VALUE_UNICODE_STRING, v, out)) return false;
  // The label uses up a counter value although nothing is encrypted here. The result is false when
  // the value taken is 0xFFFFFFFF, the last one that fits in 32 bits.
  return counter_++ != 0xFFFFFFFFu;
}

bool builder_information::entry_virtualized_block(bool encrypting, bool paused, bytes& out) {
  bytes v;
  // The extra offset is passed as 0, which also makes the extra size 0 in the encoded value.
  value::value_virtualized_block_t(vblock_offset(), vblock_size(), 0, uint32_t(sector_size()), uint32_t(alloc_size()),
                                   encrypting, paused, value::os_version_info{}, v);
  has_vblock_ext_ = true;
  return value::entry(ENTRY_VIRTUALIZED_BLOCK, VALUE_VIRTUALIZED_BLOCK, v, out);
}

// Counter values follow the order of the list. Starting from 1 with a passphrase and a recovery
// protector, the label takes 1, the passphrase entry 2 and 3, the recovery entry 4 to 6 and the
// FVEK 7, leaving counter_ at 8.
bool builder_information::build_entries(bytes& out) {
  // False only for a paused decryption; a decryption that is not paused still counts as encrypting
  // here.
  const bool encrypting = !(paused_ && decrypt_);
  const uint64_t now = utils::get_utc_timestamp();
  if (!autounlock_.empty()) {
    bytes ignored;
    entry_vmk_from_autounlock(now, nullptr, ignored);
  }
  std::vector<bytes> list(1);
  bool ok = entry_drive_label(utils::local_descriptor(), list.back());
  for (const auto& [id, p] : protectors_) {
    // build_keys() registers a protector of this kind whose key is the master key itself, so it
    // gets no entry in the block.
    if (protector_is<none_protector_t>(p)) continue;
    uint8_t guid[16];
    utils::to_guid(id, guid);
    const uint64_t t = utils::get_utc_timestamp();
    list.emplace_back();
    if (protector_is<passphrase_protector_t>(p)) {
      // The builder stands before `&& ok` so that it still runs after an earlier failure; one
      // failure makes the final result false.
      ok = entry_vmk_from_passphrase(t, guid, list.back()) && ok;
    } else if (protector_is<recovery_passphrase_protector_t>(p)) {
      ok = entry_vmk_from_recovery_passphrase(t, guid, list.back()) && ok;
    } else {
      // Any remaining kind ends up here; if it is not an external key, the registry lookup finds
      // nothing and the result becomes false.
      ok = entry_vmk_from_external_key(t, guid, list.back()) && ok;
    }
  }
  list.emplace_back();
  ok = entry_fvek_from_vmk(now, list.back()) && ok;
  list.emplace_back();
  ok = entry_virtualized_block(encrypting, paused_, list.back()) && ok;
  out.clear();
  for (const auto& e : list) out.insert(out.end(), e.begin(), e.end());
  return ok && !out.empty();
}

bool builder_information::entries_header(uint32_t entries_size, uint64_t time, bytes& out) const {
  fve_metadata_entries_header h{};
  h.size = h.copy_size = entries_size + uint32_t(sizeof h);
  h.version = 1;
  h.header_size = sizeof h;
  std::memcpy(h.volume_identifier, volume_identifier_.data(), 16);
  // The checksum record is encrypted after this header is built and takes the current value, so
  // the header stores the one after it. If counter_ is 8 here, the checksum uses 8 and the header
  // says 9.
  h.nonce_counter = counter_ + 1;
  h.encryption_method = algorithm_;
  h.creation_time = time;
  out.clear();
  append(out, h);
  return true;
}

builder_information::header_fields builder_information::default_fields(uint64_t encrypted_size) const {
  // A non-zero encrypted size takes precedence over the paused flag, so {3, 4, 0} is given only to
  // a paused conversion whose size is still zero.
  if (encrypted_size != 0) return {4, 4, 0};
  if (paused_) return {3, 4, 0};
  return {1, 1, 0};
}

bool builder_information::information_header(uint64_t encrypted_size, uint32_t data_size, bytes& out) {
  return information_header(encrypted_size, data_size, default_fields(encrypted_size), out);
}

bool builder_information::information_header(uint64_t encrypted_size, uint32_t data_size, const header_fields& fields,
                                             bytes& out) {
  fve_metadata_block_header_v2 h{};
  std::memcpy(h.signature, kFveSignature, 8);
  // The used size is kept in 16-byte units and the division drops any remainder, which is why
  // build_information() pads the entries first. 1024 bytes are stored as 64.
  h.big_end_used_size = uint16_t((data_size + sizeof h) / 16);
  h.version = 2;
  h.curr_state = fields.curr_state;
  h.next_state = fields.next_state;
  h.encrypted_volume_size = encrypted_size;
  h.convert_size = fields.convert_size;
  // Guards the division against a sector size of zero. A virtualized block of 8192 bytes with
  // 512-byte sectors gives 16.
  h.nb_backup_sectors = sector_size() ? uint32_t(vblock_size() / sector_size()) : 0;
  const auto info = information_offset();
  for (int i = 0; i < 3; ++i) h.information_offset[i] = info[i];
  h.vblock_offset = vblock_offset();
  out.clear();
  append(out, h);
  return true;
}

// The SHA-256 digest is stored as a key property and encrypted under the master key, so checking
// it requires that key, unlike the plain CRC kept beside it.
bool builder_information::entry_property_from_hash(uint64_t time, uint32_t counter, const bytes& block,
                                                   bytes& out) const {
  bytes digest(32), keyProp;
  utils::sha256(block.data(), block.size(), digest.data());
  entry_property_from_key(HASH_256, digest, keyProp);
  return entry_property_from_aes_ccm_encrypted_key(time, counter, vmk_key_, keyProp, out);
}

bool builder_information::checksum_from_vmk(uint64_t time, const bytes& block, bytes& out) {
  bytes hashEntry;
  entry_property_from_hash(time, counter_++, block, hashEntry);
  // The size field spans everything from the record to the end of the block: 2000 bytes of content
  // in a 65536-byte block give 63536. The block must not be empty, or the value would no longer
  // fit in 16 bits.
  const fve_checksum_record_t record{uint16_t(information_block_size() - block.size()), 2,
                                     utils::crc32(block.data(), block.size())};
  out.clear();
  append(out, record);
  out.insert(out.end(), hashEntry.begin(), hashEntry.end());
  return true;
}

bool builder_information::build_information(uint64_t encrypted_size, const bytes& entries, bytes& out) {
  return build_information(encrypted_size, entries, out, default_fields(encrypted_size));
}

bool builder_information::build_information(uint64_t encrypted_size, const bytes& entries, bytes& out,
                                            const header_fields& fields) {
  // The caller sets the length of `out` beforehand; a wrong length is refused before any counter
  // value is used.
  if (out.size() != information_block_size()) return false;
  bytes eh, header, record;
  entries_header(uint32_t(entries.size()), utils::get_utc_timestamp(), eh);
  bytes padded = entries;
  // 1000 bytes of entries become 1008. The entries header was given the unpadded length, while the
  // information header gets the padded one.
  padded.resize(utils::alignup2(padded.size(), 16), 0);
  information_header(encrypted_size, uint32_t(padded.size() + eh.size()), fields, header);
  bytes block = header;
  block.insert(block.end(), eh.begin(), eh.end());
  block.insert(block.end(), padded.begin(), padded.end());
  // Must come after the headers and entries are final, since both the CRC and the hash cover every
  // byte of `block`.
  checksum_from_vmk(utils::get_utc_timestamp(), block, record);
  // Entries that are too large are refused here with `out` still unchanged, although the checksum
  // has already advanced the counter.
  if (block.size() + record.size() > out.size()) return false;
  std::fill(out.begin(), out.end(), 0);
  std::memcpy(out.data(), block.data(), block.size());
  std::memcpy(out.data() + block.size(), record.data(), record.size());
  return std::memcmp(out.data(), kFveSignature, 8) == 0;
}

}  // namespace bitlocker::builder
