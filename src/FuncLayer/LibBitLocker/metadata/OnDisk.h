// On-disk records of a BitLocker volume: the boot sector, the FVE metadata
// block with its entries, and the EOW (encrypt-on-write) structures.
//
// Packed, little-endian, read as they lie on disk after a bounds check (see
// parser/ByteView.h). Sizes are in the comment beside each record.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

namespace bitlocker::metadata {

#pragma pack(push, 1)

struct fve_boot_sector {  // 512 bytes, sector 0 of the volume
  uint8_t jump[3];
  char fs_name[8];  // "-FVE-FS-"
  uint8_t bpb[25];  // bytes 11-35: BIOS parameter block of the file system
  uint32_t fat32_sectors_per_fat;
  uint16_t fat32_ext_flags;
  uint16_t fat32_version;
  uint32_t fat32_root_cluster;
  uint16_t fat32_fsinfo_sector;
  uint16_t fat32_backup_boot_sector;
  uint8_t fat32_reserved[12];
  uint8_t drive_number;
  uint8_t reserved1;
  uint8_t ext_boot_signature;
  uint32_t serial_number;
  char volume_label[11];
  char fs_type[8];
  uint8_t boot_stub[70];
  uint8_t volume_guid[16];               // byte 160
  uint64_t information_offset[3];        // byte 176
  uint64_t eow_information_offset[2];    // byte 200
  uint8_t zero1[40];
  uint8_t messages[73];                  // byte 256
  uint8_t zero2[111];
  uint8_t filler_x[48];                  // byte 440
  uint8_t filler_ff[19];
  uint8_t message_offsets[3];            // byte 507
  uint16_t end_marker;                   // byte 510: 0xAA55
};
static_assert(sizeof(fve_boot_sector) == 512);

struct fve_metadata_block_header_v2 {  // 64 bytes, start of every metadata block
  char signature[8];  // "-FVE-FS-"
  uint16_t big_end_used_size;  // used size / 16
  uint16_t version;            // 2
  uint16_t curr_state;
  uint16_t next_state;
  uint64_t encrypted_volume_size;
  uint32_t convert_size;
  uint32_t nb_backup_sectors;
  uint64_t information_offset[3];
  uint64_t vblock_offset;
};
static_assert(sizeof(fve_metadata_block_header_v2) == 64);

struct fve_metadata_entries_header {  // 48 bytes, at block offset 64
  uint32_t size;         // 48 + bytes of all entries
  uint32_t version;      // 1
  uint32_t header_size;  // 48
  uint32_t copy_size;    // == size
  uint8_t volume_identifier[16];
  uint32_t nonce_counter;
  uint16_t encryption_method;
  uint16_t zero;
  uint64_t creation_time;  // FILETIME
};
static_assert(sizeof(fve_metadata_entries_header) == 48);

struct fve_entry_t {  // 8 bytes, header of every entry and property
  uint16_t size;  // whole entry, header included
  uint16_t entry_type;
  uint16_t value_type;
  uint16_t version;
};
static_assert(sizeof(fve_entry_t) == 8);

struct fve_value_nonce_t {  // 12 bytes
  uint64_t filetime;
  uint32_t counter;
};
static_assert(sizeof(fve_value_nonce_t) == 12);

struct fve_value_key_header_t {  // 4 bytes, then the key bytes
  uint16_t cipher;
  uint16_t zero;
};
static_assert(sizeof(fve_value_key_header_t) == 4);

struct fve_value_stretch_key_header_t {  // 20 bytes, then nested entries
  uint16_t cipher;
  uint16_t zero;
  uint8_t salt[16];
};
static_assert(sizeof(fve_value_stretch_key_header_t) == 20);

struct fve_value_aes_ccm_header_t {  // 28 bytes, then the ciphertext
  fve_value_nonce_t nonce;
  uint8_t mac[16];
};
static_assert(sizeof(fve_value_aes_ccm_header_t) == 28);

struct fve_value_vmk_header_t {  // 28 bytes, then nested properties
  uint8_t guid[16];
  uint64_t filetime;
  uint16_t zero;
  uint16_t protection;
};
static_assert(sizeof(fve_value_vmk_header_t) == 28);

struct fve_value_external_key_header_t {  // 24 bytes, then nested entries
  uint8_t guid[16];
  uint64_t filetime;
};
static_assert(sizeof(fve_value_external_key_header_t) == 24);

struct fve_value_offset_and_size_t {  // 16 bytes
  uint64_t offset;
  uint64_t size;
};
static_assert(sizeof(fve_value_offset_and_size_t) == 16);

struct fve_value_virtualized_block_t {  // 92 bytes; extended_info from byte 16
  fve_value_offset_and_size_t offset_and_size;
  uint16_t ext_first;  // 5
  uint16_t ext_size;   // 76: bytes from value byte 16 to the end
  uint32_t zero1;
  uint8_t flags0;      // bits 1, 3; bit 6: paused
  uint8_t flags1;      // bit 0: the paused conversion decrypts
  uint8_t zero2[14];
  uint32_t zero3;
  uint32_t bytes_per_sector;  // value byte 44
  uint32_t alloc_size;        // value byte 48
  uint32_t os_major;          // value byte 52
  uint32_t os_minor;
  uint32_t os_build;
  uint32_t os_platform;
  uint16_t sp_major;
  uint16_t sp_minor;
  uint16_t suite_mask;
  uint8_t product_type;
  uint8_t const2;  // 2
  uint64_t extra_offset;
  uint32_t extra_size;
  uint32_t zero4;
};
static_assert(sizeof(fve_value_virtualized_block_t) == 92);

struct fve_checksum_record_t {  // 8 bytes, then the hash entry
  uint16_t free;  // 65536 - used size
  uint16_t version;  // 2
  uint32_t crc32;
};
static_assert(sizeof(fve_checksum_record_t) == 8);

struct fve_eow_information_t {  // 56 bytes, then 8 x nb_regions bitmap offsets
  char signature[8];  // "FVE-EOW\0"
  uint16_t header_size;   // 56
  uint16_t covered_size;  // 56 + 8 x nb_regions
  uint32_t sector_size;
  uint32_t alloc_size;
  uint32_t encrypt_block_size;
  uint32_t convlog_size;
  uint32_t max_record_size;
  uint32_t nb_regions;
  uint32_t crc32;
  uint64_t eow_information_offset[2];
};
static_assert(sizeof(fve_eow_information_t) == 56);

struct fve_eow_bitmap_header_t {  // 60 bytes
  char signature[10];  // "FVE-EOWBM\0"
  uint16_t header_size;  // 60
  uint32_t eow_bitmap_size;
  uint32_t region_index;
  uint64_t region_offset;
  uint64_t region_size;
  uint64_t convlog_offset;
  uint32_t record0_position;
  uint32_t record1_position;
  uint32_t record_size;
  uint32_t crc32;
};
static_assert(sizeof(fve_eow_bitmap_header_t) == 60);

struct fve_eow_bitmap_record_header_t {  // 36 bytes, then the bitmap bytes
  char signature[10];  // "FVE-EOWBR\0"
  uint16_t header_size;  // 36
  uint32_t size;
  uint32_t bitmap_count;
  uint8_t reserved[12];
  uint32_t crc32;
};
static_assert(sizeof(fve_eow_bitmap_record_header_t) == 36);

struct fve_eow_convlog_header_t {  // 50 bytes
  char signature[8];  // "OLRDHEVF"
  uint16_t header_size;  // 50
  uint16_t one;
  uint16_t two;
  uint32_t sector_size;
  uint64_t encrypted_volume_size;
  uint32_t encrypt_block_size;
  uint32_t max_record_size;
  uint32_t record_header_size;  // 32
  uint32_t record_count;        // 2
  uint64_t encrypted_off;
};
static_assert(sizeof(fve_eow_convlog_header_t) == 50);

// A turn-off's journal of the one encrypt block it is rewriting, kept in the
// payload of record 0 of the block's region's conversion log: this header in
// the payload's last 64 bytes, one 64-bit fingerprint per sector of the
// block at the payload's start (ConversionJournal.h says how fingerprints
// tell a sector's state). The record's own CRC-32s cover it.
struct eow_block_journal_t {  // 64 bytes
  char signature[8];  // "EOWBLKJR"
  uint16_t header_size;  // 64
  uint16_t version;      // 1
  uint32_t sector_size;
  uint64_t block_offset;
  uint64_t block_size;
  uint32_t count;  // fingerprints: block_size / sector_size
  uint32_t region_index;
  uint8_t reserved[16];
  uint32_t table_crc32;
  uint32_t header_crc32;  // of the 60 bytes before it
};
static_assert(sizeof(eow_block_journal_t) == 64);

struct fve_eow_convlog_record_header_t {  // 32 bytes
  uint16_t header_size;  // 32
  uint16_t one;
  uint64_t second_record;  // not 0: record 1 is checked too
  uint64_t zero;
  uint32_t record_size;
  uint32_t record_crc32;
  uint32_t header_crc32;  // CRC-32 of the first 28 bytes
};
static_assert(sizeof(fve_eow_convlog_record_header_t) == 32);

#pragma pack(pop)

// Entry types of the metadata block's list.
enum entry_types : uint16_t {
  ENTRY_PROPERTY = 0x0000,
  ENTRY_VMK = 0x0002,
  ENTRY_FVEK = 0x0003,
  ENTRY_DRIVE_LABEL = 0x0007,
  ENTRY_AUTO_UNLOCK = 0x000B,
  ENTRY_VIRTUALIZED_BLOCK = 0x000F,
};

enum value_types : uint16_t {
  VALUE_ERASED = 0x0000,
  VALUE_KEY = 0x0001,
  VALUE_UNICODE_STRING = 0x0002,
  VALUE_STRETCH_KEY = 0x0003,
  VALUE_USE_KEY = 0x0004,
  VALUE_AES_CCM_ENCRYPTED_KEY = 0x0005,
  VALUE_VOLUME_MASTER_KEY = 0x0008,
  VALUE_VIRTUALIZED_BLOCK = 0x000F,
};

// Protection type of a VMK value.
enum protector_types : uint16_t {
  MODE_CLEAR_KEY = 0x0000,
  MODE_TPM = 0x0100,
  MODE_STARTUP_KEY = 0x0200,
  MODE_RECOVERY_PASSPHRASE = 0x0800,
  MODE_PASSPHRASE = 0x2000,
};

// Algorithm of a key, stretch-key or use-key value.
enum cipher_types : uint16_t {
  STRETCH_KEY = 0x1000,
  STRETCH_KEY_1 = 0x1001,
  CLEAR_KEY = 0x2000,
  EXTERN_KEY = 0x2002,
  VMK = 0x2003,
  HASH_256 = 0x2005,
  PASSPHRASE = 0x2007,
  RECOVERY_PASSPHRASE = 0x2008,
  AES_CBC_128_DIFFUSER = 0x8000,
  AES_CBC_256_DIFFUSER = 0x8001,
  AES_CBC_128 = 0x8002,
  AES_CBC_256 = 0x8003,
  AES_XTS_128 = 0x8004,
  AES_XTS_256 = 0x8005,
};

inline constexpr char kFveSignature[8] = {'-', 'F', 'V', 'E', '-', 'F', 'S', '-'};
inline constexpr uint16_t kEndMarker = 0xAA55;

// Volume GUIDs of the boot sector, as stored on disk.
inline constexpr uint8_t FVE_IDENTIFIER[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                                               0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};
inline constexpr uint8_t FVE_EOW_IDENTIFIER[16] = {0x3B, 0x4D, 0xA8, 0x92, 0x80, 0xDD, 0x0E, 0x4D,
                                                   0x9E, 0x4E, 0xB1, 0xE3, 0x28, 0x4E, 0xAE, 0xD8};

// Key bytes the FVEK entry carries for an encryption method; 0 for an
// unknown method.
constexpr unsigned fvek_length(uint16_t method) {
  switch (method) {
    case AES_CBC_128_DIFFUSER:
    case AES_CBC_256_DIFFUSER:
    case AES_XTS_256:
      return 64;
    case AES_CBC_128:
      return 16;
    case AES_CBC_256:
    case AES_XTS_128:
      return 32;
    default:
      return 0;
  }
}

}  // namespace bitlocker::metadata
