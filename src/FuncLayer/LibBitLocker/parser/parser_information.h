// parser_information: one copy of the FVE metadata block, verified and taken
// into the metadata object — the block header, the entries, the protector
// registry and the key slots (VMK, FVEK, auto-unlock key).
//
// A copy is taken only when every structure in it passes its checks; every
// length, offset and count is bounded by the block and by the volume before
// it is used. A failed copy leaves the registered protectors (so the caller
// can list them and hand in a key) but no offsets or flags of its own.
// One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FuncLayer/LibBitLocker/conversion/ConversionJournal.h"
#include "FuncLayer/LibBitLocker/metadata/Types.h"
#include "FuncLayer/LibBitLocker/parser/parse_entry.h"
#include "FuncLayer/LibBitLocker/parser/parser_dbr.h"

namespace bitlocker {

constexpr uint64_t information_block_size() { return 0x10000; }
// The largest area of relocated boot sectors the engine accepts.
inline constexpr uint64_t kMaxVblockSize = 16u << 20;

// Why the last copy parsed did not pass.
enum class parse_status {
  ok,
  damaged,                  // a structure failed its checks
  needs_key,                // sound, but no key material opened the volume master key
  unsupported_sector_size,  // the volume's sectors are neither 512 nor 4096 bytes
};

namespace parser {

class parser_information : public parser_dbr {
 public:
  virtual bool& process_of_paused() { return paused_; }
  virtual bool& process_of_decrypt() { return decrypt_; }
  virtual uint64_t vblock_size() const { return metadata_ctrl_.vblock.size; }
  virtual uint64_t vblock_offset() const { return metadata_ctrl_.vblock.offset; }
  // GUID text of the volume identifier of the entries header.
  virtual std::string volume_identifier() const;
  virtual uint64_t& encrypted_volume_size() { return encrypted_volume_size_; }
  virtual uint32_t& counter() { return counter_; }
  virtual uint16_t algorithm() const { return algorithm_; }
  virtual const std::vector<uint8_t>& raw_entries() const { return raw_entries_; }
  virtual const std::vector<uint8_t>& fvek_key() const { return fvek_; }
  virtual const std::vector<uint8_t>& autounlock_key() const { return autounlock_; }
  virtual bool has_vblock_ext() const { return has_vblock_ext_; }

  const std::vector<uint8_t>& vmk_key() const { return vmk_key_; }
  // The password (PROTECTOR_PASSWORD) or recovery password
  // (PROTECTOR_RECOVERY_PASSWORD) handed to a protector of that kind itself
  // unwrapped the VMK in the last parse, whether or not another protector (a
  // clear key) had opened the volume already.
  bool handed_key_opened(int kind) const { return (handed_opened_ & (1 << kind)) != 0; }
  // The volume master key, known from an earlier unlock of the same volume:
  // the next parse opens the volume without any protector key (and without
  // a key stretch). Ignored unless it is 32 bytes.
  void set_known_vmk(const std::vector<uint8_t>& vmk) {
    if (vmk.size() == 32) vmk_key_ = vmk;
  }
  uint32_t backup_sector_count() const { return nb_backup_sectors_; }
  // Sets the paused and the paused-while-decrypting flags of the
  // virtualized-block entry in the raw entries (and as parsed), for the
  // metadata written next. False when the entry has no extended value.
  bool set_conversion_flags(bool paused, bool decrypting);
  // The conversion state and target state of the block header taken last
  // (1 decrypted, 2 converting, 3 and 5 paused, 4 encrypted).
  uint16_t conversion_state() const { return curr_state_; }
  uint16_t target_state() const { return next_state_; }
  // The journal of a running conversion (ConversionJournal.h); inactive when
  // the block taken last carries none.
  conversion_journal& journal() { return journal_; }
  const conversion_journal& journal() const { return journal_; }

  // Verifies one 65536-byte copy and takes it in; see last_status() for why
  // it did not pass.
  bool parse_information(const uint8_t* block, size_t length);
  parse_status last_status() const { return status_; }

  // The protector registry, in the order its entries were first met.
  protector_registry& get_protectors() { return protectors_; }
  const protector_registry& get_protectors() const { return protectors_; }

  // The `T` alternative of the entry with `id`, appended (zero-filled) when
  // there is none; an entry of another kind under the same id is replaced.
  template <class T>
  T& try_get_protector(const std::string& id) {
    for (auto& [key, value] : protectors_) {
      if (key != id) continue;
      if (!std::holds_alternative<T>(value)) value = T{};
      return std::get<T>(value);
    }
    protectors_.emplace_back(id, T{});
    return std::get<T>(protectors_.back().second);
  }
  template <class T>
  static bool protector_is(const protector& p) {
    return std::holds_alternative<T>(p);
  }

 protected:
  using entry_list = std::vector<entry_ref>;

  bool parse_information_header(const metadata::fve_metadata_block_header_v2& header) const;
  bool parse_entries_header(const metadata::fve_metadata_entries_header& header) const;
  void take_header(const metadata::fve_metadata_block_header_v2& header, conversion_journal journal);
  void take_entries_header(const metadata::fve_metadata_entries_header& header);
  parse_status parse_entries(const entry_list& list);
  parse_status parse_entry_vmk(const entry_ref& entry);
  bool parse_entry_drive_label(const entry_ref& entry) const;
  parse_status parse_entry_virtualized_block(const entry_ref& entry);
  bool parse_checksum_from_vmk(const entry_ref& entry, const uint8_t hash[32]) const;

  // Unwrapping the VMK, one per protection type; each returns whether the
  // VMK is known afterwards.
  bool parse_entry_vmk_from_clear_key(const std::string& id, const entry_list& properties);
  bool parse_entry_vmk_from_passphrase(const std::string& id, const entry_list& properties);
  bool parse_entry_vmk_from_recovery_passphrase(const std::string& id, const entry_list& properties);
  bool parse_entry_vmk_from_external_key(const std::string& id, const entry_list& properties);
  bool parse_entry_autounlock_from_vmk(const entry_ref& entry);
  bool parse_entry_fvek_from_vmk(const entry_ref& entry);

  // The VMK from an AES-CCM property under `key`; false leaves it as it was.
  bool take_vmk(const std::array<uint8_t, 32>& key, const entry_list& properties);
  // `key` unwraps the VMK from the AES-CCM property into `vmk`.
  bool unwrap_vmk(const std::array<uint8_t, 32>& key, const entry_list& properties, std::vector<uint8_t>& vmk) const;
  // A decrypted check entry nested in `parent`: the key bytes of its n-th
  // AES-CCM entry under `key` when they carry `algorithm`.
  bool read_check_entry(const entry_ref& parent, size_t start, size_t n, const std::vector<uint8_t>& key,
                        uint16_t algorithm, std::vector<uint8_t>& out) const;

  // A stretched key already derived from the same text and salt in this
  // object; one stretch per credential instead of one per copy and entry.
  struct derived_key {
    int kind;
    std::string text;
    std::array<uint8_t, 16> salt;
    std::array<uint8_t, 32> key;
    std::array<uint8_t, 16> short_key;
  };
  const derived_key& derive(int kind, const std::string& text, const std::array<uint8_t, 16>& salt);

  bool paused_ = false;
  bool decrypt_ = false;
  std::array<uint8_t, 16> volume_identifier_{};
  uint64_t encrypted_volume_size_ = 0;
  uint32_t nb_backup_sectors_ = 0;
  uint32_t counter_ = 1;
  uint16_t algorithm_ = 0;
  std::vector<uint8_t> fvek_;
  std::vector<uint8_t> vmk_key_;
  std::vector<uint8_t> autounlock_;
  protector_registry protectors_;
  std::vector<uint8_t> raw_entries_;
  bool has_vblock_ext_ = false;
  uint16_t curr_state_ = 0;
  uint16_t next_state_ = 0;
  conversion_journal journal_;
  parse_status status_ = parse_status::damaged;
  std::vector<derived_key> derived_;
  int handed_opened_ = 0;
};

}  // namespace parser
}  // namespace bitlocker
