// builder_information: a new FVE metadata block — its entries (drive label,
// one VMK entry per protector, the FVEK, the virtualized block), headers and
// checksum record — from the keys and registry of the metadata object.
// Every AES-CCM encryption takes the nonce counter and increments it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuncLayer/LibBitLocker/builder/builder_dbr.h"
#include "FuncLayer/LibBitLocker/builder/builder_entry_value.h"

namespace bitlocker::builder {

class builder_information : public builder_dbr {
 public:
  using bytes = std::vector<uint8_t>;

  // All entries of a new block, in order: drive label, VMK entries in
  // registry order, FVEK, virtualized block. False when a builder failed.
  bool build_entries(bytes& out);
  // A whole block from `entries` into `out`, which must hold 65536 bytes.
  bool build_information(uint64_t encrypted_size, const bytes& entries, bytes& out);
  // The header fields a conversion records: conversion state, target state
  // and the convert-size field (ConversionJournal.h).
  struct header_fields {
    uint16_t curr_state = 1;
    uint16_t next_state = 1;
    uint32_t convert_size = 0;
  };
  bool build_information(uint64_t encrypted_size, const bytes& entries, bytes& out, const header_fields& fields);

  bool entries_header(uint32_t entries_size, uint64_t time, bytes& out) const;
  bool information_header(uint64_t encrypted_size, uint32_t data_size, bytes& out);
  bool information_header(uint64_t encrypted_size, uint32_t data_size, const header_fields& fields, bytes& out);
  // The fields a block of `encrypted_size` gets by default.
  header_fields default_fields(uint64_t encrypted_size) const;
  bool checksum_from_vmk(uint64_t time, const bytes& block, bytes& out);
  bool entry_property_from_hash(uint64_t time, uint32_t counter, const bytes& block, bytes& out) const;
  bool entry_virtualized_block(bool encrypting, bool paused, bytes& out);

  // Entry builders of new protectors; `guid` is the protector ID's 16 bytes.
  bool entry_vmk_from_passphrase(uint64_t time, const uint8_t guid[16], bytes& out);
  bool entry_vmk_from_recovery_passphrase(uint64_t time, const uint8_t guid[16], bytes& out);
  bool entry_vmk_from_external_key(uint64_t time, const uint8_t guid[16], bytes& out);
  bool entry_vmk_from_autounlock(uint64_t time, const uint8_t guid[16], bytes& out) const;
  bool entry_fvek_from_vmk(uint64_t time, bytes& out);
  bool entry_drive_label(const std::u16string& text, bytes& out);

  bool entry_property_from_key(uint16_t algorithm, const bytes& key, bytes& out) const;
  bool entry_property_from_aes_ccm_encrypted_key(uint64_t time, uint32_t counter, const bytes& key,
                                                 const bytes& plaintext, bytes& out) const;
  bool entry_property_from_stretch_key(uint16_t algorithm, const std::array<uint8_t, 16>& salt, const bytes& nested,
                                       bytes& out) const;
  bool entry_property_from_use_key(uint16_t algorithm, const bytes& nested, bytes& out) const;

 private:
  // `plain` (a whole entry) under `key` as an AES-CCM property, with the next
  // counter value.
  bool wrap(uint64_t time, const bytes& key, const bytes& plain, bytes& out);
};

}  // namespace bitlocker::builder
