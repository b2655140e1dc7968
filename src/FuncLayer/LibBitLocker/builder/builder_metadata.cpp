/*
 * Creates the key material and protector registry for a new volume, and records conversion
 * progress in the inherited fields that the other builders read. The algorithm given to the
 * constructor decides the FVEK length, so it must be set before build_keys() runs, and
 * build_keys() must succeed before entries are built.
 */
#include "FuncLayer/LibBitLocker/builder/builder_metadata.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"
#include "FuncLayer/LibBitLocker/crypto/Random.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker::builder {

builder_metadata::builder_metadata(uint16_t method) {
  // The first nonce counter value handed out is 1.
  counter_ = 1;
  algorithm_ = method;
}

namespace {
// A protector ID: the GUID text of 16 random bytes.
bool newId(std::string& id) {
  std::vector<uint8_t> bytes;
  const bool ok = generate_random_bytes(16, bytes);
  id = utils::from_guid(bytes.data());
  return ok;
}

template <size_t N>
bool randomArray(std::array<uint8_t, N>& out) {
  std::vector<uint8_t> bytes;
  const bool ok = generate_random_bytes(N, bytes);
  std::memcpy(out.data(), bytes.data(), N);
  return ok;
}
}  // namespace

bool builder_metadata::build_keys(const std::string& password) {
  protectors_.clear();
  bool ok = randomArray(volume_identifier_);
  // An algorithm with a reported key length of zero draws no FVEK.
  if (const unsigned n = metadata::fvek_length(algorithm_)) ok = generate_random_bytes(n, fvek_) && ok;
  ok = generate_random_bytes(32, vmk_key_) && ok;

  std::string id;
  ok = newId(id) && ok;
  passphrase_protector_t pw;
  pw.key = password;
  ok = randomArray(pw.salt) && ok;
  // The salt must be drawn first, because the derived key depends on it and the salt is stored
  // beside it for later unlocking.
  ccmkey_from_user_pwd(password, pw.salt.data(), pw.ccm_key.data());
  protectors_.emplace_back(id, pw);

  ok = newId(id) && ok;
  recovery_passphrase_protector_t rp;
  rp.key = generate_recovery_passphrase();
  // An empty or malformed recovery passphrase counts as a failure, just like a failed random draw.
  ok = randomArray(rp.salt) && !rp.key.empty() && check_recovery_passphrase(rp.key) && ok;
  ccmkey_from_rp(rp.key, rp.salt.data(), rp.ccm_key.data(), rp.short_key.data());
  protectors_.emplace_back(id, rp);

  ok = newId(id) && ok;
  none_protector_t clear;
  std::memcpy(clear.ccm_key.data(), vmk_key_.data(), 32);
  protectors_.emplace_back(id, clear);

  if (!ok) {
    // Key material from a failed random draw must never be used.
    protectors_.clear();
    fvek_.clear();
    vmk_key_.clear();
  }
  return ok;
}

// Stores the values as given, without checking them against each other.
void builder_metadata::take_progress(uint64_t encrypted_size, uint16_t curr_state, uint16_t next_state,
                                     conversion_journal journal) {
  encrypted_volume_size_ = encrypted_size;
  curr_state_ = curr_state;
  next_state_ = next_state;
  journal_ = std::move(journal);
}

}  // namespace bitlocker::builder
