#include "FuncLayer/LibBitLocker/parser/parser_information.h"

#include <algorithm>
#include <cstring>

#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker::parser {

using namespace metadata;
using parse_entry::decrypt_ccm_entry;
using parse_entry::find_value;
using parse_entry::read_key;

namespace {
constexpr size_t kBlockHeader = sizeof(fve_metadata_block_header_v2);
constexpr size_t kEntriesStart = kBlockHeader + sizeof(fve_metadata_entries_header);

// [offset, offset + size) lies inside a volume of `volume` bytes (0: unknown).
bool insideVolume(uint64_t offset, uint64_t size, uint64_t volume) {
  return volume == 0 || (offset <= volume && size <= volume - offset);
}

template <size_t N>
void copyKey(const std::vector<uint8_t>& key, std::array<uint8_t, N>& out) {
  std::memcpy(out.data(), key.data(), N);
}

enum derive_kind { kPassword = 1, kRecovery = 2 };
}  // namespace

std::string parser_information::volume_identifier() const { return utils::from_guid(volume_identifier_.data()); }

bool parser_information::parse_information_header(const fve_metadata_block_header_v2& h) const {
  if (std::memcmp(h.signature, kFveSignature, 8) != 0 || h.version != 2) return false;
  if (uint32_t(h.big_end_used_size) * 16 <= kBlockHeader || h.nb_backup_sectors == 0) return false;
  const uint64_t volume = volume_ctrl_.volume_size;
  if (volume != 0 && h.encrypted_volume_size > volume) return false;
  for (uint64_t offset : h.information_offset) {
    if (!insideVolume(offset, information_block_size(), volume)) return false;
  }
  return insideVolume(h.vblock_offset, 0, volume);
}

bool parser_information::parse_entries_header(const fve_metadata_entries_header& h) const {
  return h.version == 1 && h.header_size == sizeof h && h.size == h.copy_size && h.size >= sizeof h;
}

void parser_information::take_header(const fve_metadata_block_header_v2& h, conversion_journal journal) {
  curr_state_ = h.curr_state;
  next_state_ = h.next_state;
  journal_ = std::move(journal);
  // A paused conversion (states 3 and 5); it decrypts when it heads for state 1.
  if (h.curr_state == 3 || h.curr_state == 5) paused_ = true;
  if (paused_ && h.next_state == 1) decrypt_ = true;
  encrypted_volume_size_ = h.encrypted_volume_size;
  for (int i = 0; i < 3; ++i) metadata_ctrl_.information[i] = {h.information_offset[i], information_block_size()};
  nb_backup_sectors_ = h.nb_backup_sectors;
  metadata_ctrl_.vblock.offset = h.vblock_offset;
}

void parser_information::take_entries_header(const fve_metadata_entries_header& h) {
  std::memcpy(volume_identifier_.data(), h.volume_identifier, 16);
  counter_ = h.nonce_counter;
  algorithm_ = h.encryption_method;
}

bool parser_information::parse_information(const uint8_t* data, size_t length) {
  status_ = parse_status::damaged;
  if (!data || length != information_block_size()) return false;
  const ByteView block(data, length);
  fve_metadata_block_header_v2 header;
  fve_metadata_entries_header entries;
  block.read(0, header);
  block.read(kBlockHeader, entries);
  if (!parse_information_header(header) || !parse_entries_header(entries)) return false;

  // The used part (headers, entries, padding) ends where the checksum record
  // starts; the record and its hash entry must fit in the block.
  const size_t used = size_t(header.big_end_used_size) * 16;
  if (used != utils::alignup2(uint64_t(entries.size) + kBlockHeader, 16)) return false;
  fve_checksum_record_t record;
  entry_ref hash;
  if (!block.read(used, record) || record.version != 2 || record.free != length - used) return false;
  if (!block.read(used + sizeof record, hash.header) || hash.header.size < sizeof(fve_entry_t) ||
      !block.has(used + sizeof record, hash.header.size)) {
    return false;
  }
  hash.bytes = block.sub(used + sizeof record, hash.header.size);
  if (utils::crc32(data, used) != record.crc32) return false;
  // A copy written while a conversion ran carries the journal of its step
  // in its tail; without an intact journal the copy cannot be trusted.
  conversion_journal journal;
  if (header.curr_state == conversion_journal::kRunningState && header.convert_size != 0 &&
      !conversion_journal::parse(data, length, used + sizeof record + hash.header.size, header.convert_size,
                                 header.encrypted_volume_size, volume_ctrl_.volume_size, journal)) {
    return false;
  }

  take_header(header, std::move(journal));
  take_entries_header(entries);
  const ByteView raw = block.sub(kEntriesStart, entries.copy_size - sizeof entries);
  raw_entries_ = raw.bytes();
  entry_list list;
  if (!parse_entry::parse_entries(raw, list)) return false;

  status_ = parse_entries(list);
  if (status_ != parse_status::ok) return false;
  uint8_t digest[32];
  utils::sha256(data, used, digest);
  if (!parse_checksum_from_vmk(hash, digest)) {
    status_ = parse_status::damaged;
    return false;
  }
  return true;
}

bool parser_information::set_conversion_flags(bool paused, bool decrypting) {
  // Byte 24 bit 6 (paused) and byte 25 bit 0 (decrypting) of the value.
  for (size_t at = 0; at + sizeof(fve_entry_t) <= raw_entries_.size();) {
    fve_entry_t e;
    std::memcpy(&e, raw_entries_.data() + at, sizeof e);
    if (e.size < sizeof e || e.size > raw_entries_.size() - at) return false;
    if (e.entry_type == ENTRY_VIRTUALIZED_BLOCK) {
      if (e.size < sizeof e + 26) return false;
      uint8_t* value = raw_entries_.data() + at + sizeof e;
      value[24] = uint8_t(paused ? value[24] | 0x40 : value[24] & ~0x40);
      value[25] = uint8_t(decrypting ? value[25] | 0x01 : value[25] & ~0x01);
      paused_ = paused;
      decrypt_ = decrypting;
      return true;
    }
    at += e.size;
  }
  return false;
}

parse_status parser_information::parse_entries(const entry_list& list) {
  handed_opened_ = 0;
  const entry_ref* autounlock = nullptr;
  const entry_ref* fvek = nullptr;
  for (const auto& e : list) {
    parse_status s = parse_status::ok;
    switch (e.header.entry_type) {
      case ENTRY_VMK:
        s = parse_entry_vmk(e);
        break;
      case ENTRY_DRIVE_LABEL:
        if (!parse_entry_drive_label(e)) s = parse_status::damaged;
        break;
      case ENTRY_VIRTUALIZED_BLOCK:
        s = parse_entry_virtualized_block(e);
        break;
      case ENTRY_AUTO_UNLOCK:
        if (!autounlock) autounlock = &e;
        break;
      case ENTRY_FVEK:
        if (!fvek) fvek = &e;
        break;
      default:
        break;
    }
    if (s != parse_status::ok) return s;
  }
  if (autounlock) parse_entry_autounlock_from_vmk(*autounlock);
  if (!fvek) return parse_status::damaged;
  if (parse_entry_fvek_from_vmk(*fvek)) return parse_status::ok;
  return vmk_key_.size() == 32 ? parse_status::damaged : parse_status::needs_key;
}

parse_status parser_information::parse_entry_vmk(const entry_ref& e) {
  fve_value_vmk_header_t vmk;
  entry_list properties;
  if (e.header.value_type != VALUE_VOLUME_MASTER_KEY || !e.value().read(0, vmk) ||
      !parse_entry::parse_subentries(e, sizeof vmk, properties)) {
    return parse_status::damaged;
  }
  const std::string id = utils::from_guid(vmk.guid);
  switch (vmk.protection) {
    case MODE_CLEAR_KEY:
      parse_entry_vmk_from_clear_key(id, properties);
      break;
    case MODE_STARTUP_KEY:
      parse_entry_vmk_from_external_key(id, properties);
      break;
    case MODE_RECOVERY_PASSPHRASE:
      parse_entry_vmk_from_recovery_passphrase(id, properties);
      break;
    case MODE_PASSPHRASE:
      parse_entry_vmk_from_passphrase(id, properties);
      break;
    default:
      break;
  }
  return parse_status::ok;
}

bool parser_information::parse_entry_drive_label(const entry_ref& e) const {
  return e.header.value_type == VALUE_UNICODE_STRING;
}

parse_status parser_information::parse_entry_virtualized_block(const entry_ref& e) {
  const ByteView value = e.value();
  fve_value_offset_and_size_t area;
  if (e.header.value_type != VALUE_VIRTUALIZED_BLOCK || !value.read(0, area)) return parse_status::damaged;
  has_vblock_ext_ = e.header.size != 8 + sizeof area;
  if (has_vblock_ext_) {
    // The extended information is read as far as the value holds it,
    // whatever its stated size.
    uint8_t flags0 = 0, flags1 = 0;
    uint32_t bytesPerSector = 0, allocSize = 0, osMajor = 0;
    value.read(24, flags0);
    value.read(25, flags1);
    if (value.read(44, bytesPerSector)) volume_ctrl_.bytes_per_sector = bytesPerSector;
    if (value.read(48, allocSize)) volume_ctrl_.alloc_size = allocSize;
    value.read(52, osMajor);
    const uint64_t secondEow = metadata_ctrl_.eow.information[1].offset;
    if (flags0 & 0x40) {
      paused_ = true;
      if (encrypted_volume_size_ == 0 || (osMajor >= 10 && secondEow == 0)) return parse_status::damaged;
    }
    if (flags1 & 0x01) {
      decrypt_ = true;
      if (secondEow == 0) return parse_status::damaged;
    }
  }
  // The relocated boot sectors are whole sectors; their count gives the
  // sector size.
  if (area.size == 0 || area.size % nb_backup_sectors_ != 0) return parse_status::damaged;
  volume_ctrl_.bytes_per_sector = area.size / nb_backup_sectors_;
  if (area.offset != metadata_ctrl_.vblock.offset || area.size > kMaxVblockSize ||
      !insideVolume(area.offset, area.size, volume_ctrl_.volume_size)) {
    return parse_status::damaged;
  }
  if (volume_ctrl_.bytes_per_sector != 512 && volume_ctrl_.bytes_per_sector != 4096) {
    return parse_status::unsupported_sector_size;
  }
  metadata_ctrl_.vblock = {area.offset, area.size};
  return parse_status::ok;
}

bool parser_information::parse_checksum_from_vmk(const entry_ref& entry, const uint8_t hash[32]) const {
  if (vmk_key_.size() != 32) return false;
  uint16_t algorithm;
  std::vector<uint8_t> key;
  const std::vector<uint8_t> plain = decrypt_ccm_entry(vmk_key_, entry);
  return read_key(plain, algorithm, key) && algorithm == HASH_256 && key.size() == 32 &&
         std::memcmp(key.data(), hash, 32) == 0;
}

bool parser_information::unwrap_vmk(const std::array<uint8_t, 32>& key, const entry_list& properties,
                                    std::vector<uint8_t>& vmk) const {
  const entry_ref* wrapped = find_value(properties, VALUE_AES_CCM_ENCRYPTED_KEY);
  if (!wrapped) return false;
  uint16_t algorithm;
  const std::vector<uint8_t> plain = decrypt_ccm_entry(std::vector<uint8_t>(key.begin(), key.end()), *wrapped);
  return read_key(plain, algorithm, vmk) && algorithm == VMK && vmk.size() == 32;
}

bool parser_information::take_vmk(const std::array<uint8_t, 32>& key, const entry_list& properties) {
  std::vector<uint8_t> vmk;
  if (unwrap_vmk(key, properties, vmk)) vmk_key_ = vmk;
  return vmk_key_.size() == 32;
}

bool parser_information::read_check_entry(const entry_ref& parent, size_t start, size_t n,
                                          const std::vector<uint8_t>& key, uint16_t algorithm,
                                          std::vector<uint8_t>& out) const {
  entry_list nested;
  if (!parse_entry::parse_subentries(parent, start, nested)) return false;
  size_t seen = 0;
  for (const auto& e : nested) {
    if (e.header.value_type != VALUE_AES_CCM_ENCRYPTED_KEY || seen++ != n) continue;
    uint16_t found;
    return read_key(decrypt_ccm_entry(key, e), found, out) && found == algorithm;
  }
  return false;
}

const parser_information::derived_key& parser_information::derive(int kind, const std::string& text,
                                                                   const std::array<uint8_t, 16>& salt) {
  for (const auto& d : derived_) {
    if (d.kind == kind && d.text == text && d.salt == salt) return d;
  }
  derived_key d{kind, text, salt, {}, {}};
  if (kind == kPassword) {
    ccmkey_from_user_pwd(text, salt.data(), d.key.data());
  } else {
    ccmkey_from_rp(text, salt.data(), d.key.data(), d.short_key.data());
  }
  derived_.push_back(d);
  return derived_.back();
}

bool parser_information::parse_entry_vmk_from_clear_key(const std::string& id, const entry_list& properties) {
  const entry_ref* stored = find_value(properties, VALUE_KEY);
  if (!stored) return false;
  uint16_t algorithm;
  std::vector<uint8_t> key;
  if (!read_key(stored->bytes.bytes(), algorithm, key) || algorithm != CLEAR_KEY || key.size() != 32) return false;
  auto& p = try_get_protector<none_protector_t>(id);
  copyKey(key, p.ccm_key);
  return take_vmk(p.ccm_key, properties);
}

bool parser_information::parse_entry_vmk_from_passphrase(const std::string& id, const entry_list& properties) {
  const entry_ref* stretch = find_value(properties, VALUE_STRETCH_KEY);
  fve_value_stretch_key_header_t sh;
  if (!stretch || !stretch->value().read(0, sh) || sh.cipher != STRETCH_KEY_1) return false;
  auto& p = try_get_protector<passphrase_protector_t>(id);
  std::memcpy(p.salt.data(), sh.salt, 16);
  if (!p.key.empty()) {
    // A handed password is checked even when another protector opened the
    // volume already; its stretch is done once per text.
    const derived_key& d = derive(kPassword, p.key, p.salt);
    std::vector<uint8_t> vmk;
    if (unwrap_vmk(d.key, properties, vmk)) handed_opened_ |= 1 << PROTECTOR_PASSWORD;
    if (vmk_key_.size() != 32) p.ccm_key = d.key;
  }
  take_vmk(p.ccm_key, properties);
  if (vmk_key_.size() != 32) return false;
  std::vector<uint8_t> check;
  if (read_check_entry(*stretch, sizeof sh, 0, vmk_key_, PASSPHRASE, check) && check.size() == 32) {
    copyKey(check, p.ccm_key);
  }
  return true;
}

bool parser_information::parse_entry_vmk_from_recovery_passphrase(const std::string& id,
                                                                  const entry_list& properties) {
  const entry_ref* stretch = find_value(properties, VALUE_STRETCH_KEY);
  fve_value_stretch_key_header_t sh;
  if (!stretch || !stretch->value().read(0, sh) || sh.cipher != STRETCH_KEY) return false;
  auto& p = try_get_protector<recovery_passphrase_protector_t>(id);
  std::memcpy(p.salt.data(), sh.salt, 16);
  std::vector<uint8_t> check;
  if (!p.key.empty() && vmk_key_.size() == 32 &&
      read_check_entry(*stretch, sizeof sh, 0, vmk_key_, STRETCH_KEY, check) && check.size() == 16 &&
      recovery_passphrase_from_short(check.data()) == p.key) {
    // The volume's own recovery password, known from the VMK: no stretch.
    handed_opened_ |= 1 << PROTECTOR_RECOVERY_PASSWORD;
  } else if (!p.key.empty()) {
    const derived_key& d = derive(kRecovery, p.key, p.salt);
    std::vector<uint8_t> vmk;
    if (unwrap_vmk(d.key, properties, vmk)) handed_opened_ |= 1 << PROTECTOR_RECOVERY_PASSWORD;
    if (vmk_key_.size() != 32) {
      p.ccm_key = d.key;
      p.short_key = d.short_key;
    }
  }
  take_vmk(p.ccm_key, properties);
  if (vmk_key_.size() != 32) return false;
  // The volume's own recovery password, and the key it derives.
  if (read_check_entry(*stretch, sizeof sh, 0, vmk_key_, STRETCH_KEY, check) && check.size() == 16) {
    copyKey(check, p.short_key);
    p.key = recovery_passphrase_from_short(p.short_key.data());
  }
  if (read_check_entry(*stretch, sizeof sh, 1, vmk_key_, RECOVERY_PASSPHRASE, check) && check.size() == 32) {
    copyKey(check, p.ccm_key);
  }
  return true;
}

bool parser_information::parse_entry_vmk_from_external_key(const std::string& id, const entry_list& properties) {
  const entry_ref* use = find_value(properties, VALUE_USE_KEY);
  fve_value_key_header_t uh;
  if (!use || !use->value().read(0, uh) || uh.cipher != EXTERN_KEY) return false;
  auto& p = try_get_protector<external_key_protector_t>(id);
  take_vmk(p.ccm_key, properties);
  if (vmk_key_.size() != 32) return false;
  // The external key itself, kept only when it wraps this same VMK where the
  // entry says so.
  std::vector<uint8_t> external, vmk;
  if (read_check_entry(*use, sizeof uh, 0, vmk_key_, EXTERN_KEY, external) && external.size() == 32) {
    if (!read_check_entry(*use, sizeof uh, 1, external, VMK, vmk) || vmk == vmk_key_) copyKey(external, p.ccm_key);
  }
  return true;
}

bool parser_information::parse_entry_autounlock_from_vmk(const entry_ref& entry) {
  if (vmk_key_.size() != 32) return false;
  uint16_t algorithm;
  std::vector<uint8_t> key;
  const std::vector<uint8_t> plain = decrypt_ccm_entry(vmk_key_, entry);
  if (!plain.empty() && read_key(plain, algorithm, key) && algorithm == EXTERN_KEY && key.size() == 32) {
    autounlock_ = key;
  }
  return autounlock_.size() == 32;
}

bool parser_information::parse_entry_fvek_from_vmk(const entry_ref& entry) {
  if (entry.header.value_type != VALUE_AES_CCM_ENCRYPTED_KEY || vmk_key_.size() != 32) return false;
  const std::vector<uint8_t> plain = decrypt_ccm_entry(vmk_key_, entry);
  uint16_t algorithm;
  std::vector<uint8_t> key;
  if (!read_key(plain, algorithm, key)) return false;
  const unsigned length = fvek_length(algorithm);
  if (length && key.size() == length) fvek_ = key;
  return fvek_.size() >= 16;
}

}  // namespace bitlocker::parser
