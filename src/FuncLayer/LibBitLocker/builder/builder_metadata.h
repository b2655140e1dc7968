// builder_metadata: the whole metadata object of one engine — everything read
// from the boot sector, the metadata blocks and the EOW information, the keys
// and the protector registry — and the key material of a new encryption.
#pragma once

#include <cstdint>
#include <string>

#include "FuncLayer/LibBitLocker/builder/builder_eow_information.h"

namespace bitlocker::builder {

class builder_metadata : public builder_eow_information {
 public:
  // The encryption method of metadata built for a new encryption; parsing a
  // volume replaces it with the volume's own.
  explicit builder_metadata(uint16_t method);

  // New key material: an empty registry refilled with a password, a
  // recovery-password and a clear-key protector, a random volume identifier,
  // FVEK and VMK (all from the system's random source). False when the
  // random source failed; the registry is then empty.
  bool build_keys(const std::string& password);
  // The encryption method of new key material (before build_keys).
  void set_algorithm(uint16_t method) { algorithm_ = method; }

  // Takes the state a conversion has just written to every metadata copy:
  // the encrypted volume size, the header's two states and the journal.
  void take_progress(uint64_t encrypted_size, uint16_t curr_state, uint16_t next_state, conversion_journal journal);
};

}  // namespace bitlocker::builder
