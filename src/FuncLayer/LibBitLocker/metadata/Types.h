// Records the BitLocker engine exchanges with its callers and keeps in its
// metadata object: protector records and kinds, volume positions, the
// geometry record and the protector registry's alternatives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bitlocker {

// Protector kinds of the engine's interface. 0 is a filter meaning "every
// kind"; a clear-key protector has no kind and is never reported.
enum protector_type_t : uint8_t {
  PROTECTOR_ALL = 0,
  PROTECTOR_EXTERNAL_KEY = 2,
  PROTECTOR_RECOVERY_PASSWORD = 3,
  PROTECTOR_PASSWORD = 8,
};

#pragma pack(push, 1)
// One protector as callers see it (294 bytes). Callers zero-fill records
// before use: the engine writes the identifier's 36 characters but never
// byte 36, and only as many key bytes as it has.
struct protector_t {
  char identifier[37];  // GUID text, 36 characters and a terminating zero
  uint8_t kind;         // protector_type_t
  uint8_t key[256];     // password text, recovery password text, or 32 raw key bytes
};
#pragma pack(pop)
static_assert(sizeof(protector_t) == 294);

// An area of the volume.
struct fve_metadata_pos {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Geometry of the volume: sector size and allocation unit, as the file-system
// reader finds them and the metadata's virtualized block corrects them.
struct volume_ctrl_t {
  uint64_t bytes_per_sector = 512;
  uint64_t alloc_size = 4096;
  uint64_t sectors_per_cluster = 8;
  uint64_t volume_size = 0;
};

// Where the BitLocker structures lie on the volume.
struct init_fve_ctrl {
  std::array<fve_metadata_pos, 3> information{};  // the three metadata-block copies
  fve_metadata_pos vblock{};                      // the relocated boot sectors
  struct eow_ctrl {
    std::array<fve_metadata_pos, 2> information{};  // the two EOW information copies
    uint64_t count = 0;                             // region count
    std::vector<fve_metadata_pos> convlog;          // one per region
    std::vector<fve_metadata_pos> bitmap;           // one per region
    void resize(uint64_t n) {
      count = n;
      convlog.resize(n);
      bitmap.resize(n);
    }
  } eow;
};

// Alternatives of the protector registry. `ccm_key` is always the AES-256 key
// that unwraps the protector's VMK entry.
struct none_protector_t {
  std::array<uint8_t, 32> ccm_key{};
};
struct external_key_protector_t {
  std::array<uint8_t, 32> ccm_key{};
};
struct recovery_passphrase_protector_t {
  std::array<uint8_t, 32> ccm_key{};
  std::string key;  // the recovery password text
  std::array<uint8_t, 16> salt{};
  std::array<uint8_t, 16> short_key{};
};
struct passphrase_protector_t {
  std::array<uint8_t, 32> ccm_key{};
  std::string key;  // the password text
  std::array<uint8_t, 16> salt{};
};

using protector = std::variant<none_protector_t, external_key_protector_t,
                               recovery_passphrase_protector_t, passphrase_protector_t>;
using protector_registry = std::vector<std::pair<std::string, protector>>;

}  // namespace bitlocker
