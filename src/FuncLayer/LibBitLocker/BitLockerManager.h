// BitLockerManager: the engine object for one BitLocker volume.
//
// It owns the volume access (volume::Manager over a lent descriptor) and the
// metadata object (builder_metadata: boot sector, metadata block, EOW
// information, keys, protector registry). Use:
//
//   BitLockerManager engine;
//   engine.SetVolume(fd, 0);                 // may raise volume::ReaderException
//   engine.ParserBitLocker();                // registers the protectors
//   ... GetProtectors / SetProcessProtectorKey or SetProcessProtectorKeyFromBEK
//   engine.ParserBitLocker();                // true once the FVEK is known
//   PlainVolume (PlainVolume.h) reads the decrypted volume; the sector
//   operations and the metadata() accessors serve in-place conversion.
//
// Unlock.h wraps the credential steps. Password and recovery-password parses
// run a key stretch (a fraction of a second): never call them on the
// interface thread.
//
// What in-place conversion needs of a parsed volume, all in metadata():
//   - the three metadata-block copies: information_offset() (65536 bytes
//     each; metadata_ctrl().information has offset and size);
//   - the relocated boot sectors: vblock_offset(), vblock_size(); decrypted
//     by BackupBootSectors();
//   - the EOW information copies: eow_information_offset() (0 when absent);
//     the regions and bitmaps of a paused conversion: regions(), with the
//     queries encrypted_from_offset(), contains_metadata(), full_encrypted(),
//     full_decrypted(); conversion logs and bitmap areas: convlog_offset(),
//     eowbitmap_offset();
//   - the encrypted volume size (VolumeSize()), process_of_paused() and
//     process_of_decrypt(); the builders (build_entries, build_information,
//     build_eow_*, build_dbr_from_fsdbr) write these structures back.
// The block-by-block passes (decrypting or encrypting in place) and the
// conversion back to a plain volume are not part of this object yet.
//
// Threads: one thread drives an engine object at a time. Once a parse has
// succeeded, the const operations (ReadRawData, AesDecryptSectors, the
// metadata queries) may be called from several threads at once, as long as
// no non-const operation runs meanwhile.
//
// Errors: reads and writes raise volume::ReaderException / WriterException
// from ReadRawData and WriteRawData and from SetVolume; ParserBitLocker and
// GetBitLockerStatus catch them (LastError() tells ReadFailed). Everything
// else reports through results and LastError().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/builder/builder_metadata.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"
#include "FuncLayer/LibBitLocker/metadata/Types.h"
#include "FuncLayer/LibBitLocker/volume/VolumeManager.h"

namespace bitlocker {

class BitLockerManager {
 public:
  // Status values (GetBitLockerStatus).
  static constexpr int kStatusUnknown = -1;
  static constexpr int kStatusPlain = 0;
  static constexpr int kStatusBitLocker = 1;
  static constexpr int kStatusPausedEncrypting = 4;
  static constexpr int kStatusPausedDecrypting = 5;

  BitLockerManager();
  virtual ~BitLockerManager();
  BitLockerManager(const BitLockerManager&) = delete;
  BitLockerManager& operator=(const BitLockerManager&) = delete;

  // A new volume access on `descriptor` (lent, never closed here) from byte
  // `offset`; its geometry goes into the metadata object. Raises
  // volume::ReaderException when the first 4096 bytes cannot be read.
  virtual void SetVolume(int descriptor, uint64_t offset);
  // The same for a volume of `length` bytes inside a larger device (a
  // partition of a disk image): no transfer reaches past it.
  virtual void SetVolume(int descriptor, uint64_t offset, uint64_t length);
  // All `count` bytes at volume offset `offset`, or an exception.
  virtual bool ReadRawData(void* buffer, size_t count, uint64_t offset) const;
  virtual bool WriteRawData(const void* buffer, size_t count, uint64_t offset) const;
  // Waits until every write has reached the device; raises WriterException.
  virtual void FlushVolume() const;
  // The volume's sector size, 512 or 4096, from its geometry (the metadata's
  // virtualized block once parsed); 0 for a size the engine cannot serve.
  virtual uint64_t SectorSize() const;
  // The encrypted volume size of the metadata block header; 0 before a parse.
  virtual uint64_t VolumeSize() const;
  // 0 not BitLocker, 1 BitLocker, 4 paused while encrypting, 5 paused while
  // decrypting. Computed once from sector 0.
  virtual int GetBitLockerStatus();
  // Boot sector, metadata block copies, EOW information. True when the FVEK
  // is known and the volume can be served; LastError() says why not.
  virtual bool ParserBitLocker();
  // Lays out the EOW regions of a new conversion of a plain NTFS volume.
  virtual bool CreateBitLockerFveControl();
  virtual bool LockVolume();
  virtual bool UnlockVolumeAndRefresh();

  // New key material for a turn-on (see builder_metadata::build_keys).
  virtual bool GenerateKeys(const char* password);
  // Protectors of `kind` (0: all reportable kinds; clear keys never count).
  virtual uint64_t GetProtectorsCount(protector_type_t kind) const;
  // Fills at most `capacity` records (caller-zeroed) in registry order.
  virtual bool GetProtectors(protector_type_t kind, protector_t* records, size_t capacity) const;
  // Hands `record.key` to every protector of `record.kind`: a password or
  // recovery-password text (zero-terminated within the field), or 32 raw key
  // bytes. The next ParserBitLocker tries it.
  virtual bool SetProcessProtectorKey(protector_t record);
  // The external key of a startup-key file; false when the file holds none.
  virtual bool SetProcessProtectorKeyFromBEK(const char* path);
  // The same for the file's bytes (at most parse_bek::kMaxKeyFile).
  bool SetProcessProtectorKeyFromBEKBytes(const std::string& file);
  virtual bool GetAutoUnlockKey(uint8_t* buffer, uint64_t* length) const;
  // The volume identifier's 36-character GUID text, without a terminating
  // zero; `*length` must be at least 37.
  virtual bool GetVolumeIdentifier(char* buffer, uint64_t* length) const;
  // The FVEK; `*length` must be at least 64.
  virtual bool GetFullVolumeEncryptionKey(uint8_t* buffer, uint64_t* length) const;
  virtual void BuildMetadataEOWInformation() const {}
  virtual void BuildMetadataInformation() const {}

  // Progress of a pass: (bytes done, bytes to do, context) after every step;
  // false stops the pass.
  using ProgressCallback = bool (*)(unsigned long long current, unsigned long long total, void* context);
  // Every conversion needs LockVolume first. Read and write errors of the
  // volume propagate as exceptions after the pass recorded what it safely
  // could; other failures end in LastConversionEnd() Failed with LastError().
  // Decryption: status 0 once nothing is left encrypted, 5 when stopped.
  virtual void Decryption(ProgressCallback callback, void* context);
  // Encryption: status 1 once everything is encrypted, 4 when stopped.
  virtual void Encryption(ProgressCallback callback, void* context);
  // A wholly decrypted volume becomes its file system again; status 0.
  virtual void Convert2Normal();
  // Status 4 becomes 5 (a paused encryption is decrypted instead).
  virtual bool CancelEncryption();
  // Writes the metadata copies for the current status and encrypted size,
  // then the BitLocker boot sector.
  virtual void Convert2BitLocker();
  // Status 1 and the whole volume encrypted, then Convert2BitLocker.
  virtual void Convert2BitLocker2();
  // The start of a turn-on: the file system's boot sectors copied (plain)
  // to the relocated area, metadata copies with nothing encrypted and a
  // paused encryption, then the BitLocker boot sector; status 4.
  virtual void Convert2BitLockerAndPause();
  // A BitLocker boot sector left with a finish marker by a Convert2Normal
  // that stopped: finishes it (no keys needed). False when there is none.
  virtual bool ResumeConvert2Normal();
  virtual bool AdjustInformationOffset(const uint64_t* offsets, uint64_t vblock_offset);

  // The largest step a pass takes (its journal may allow less); tests make
  // passes of many small steps with it.
  void SetConversionStepLimit(uint64_t bytes) { step_limit_ = bytes; }
  uint64_t ConversionStepLimit() const { return step_limit_; }

  enum class ConversionEnd { None, Finished, Stopped, Failed };
  ConversionEnd LastConversionEnd() const { return conversion_; }
  bool processing() const { return processed_; }

  // Conversion progress: bytes without regions, encrypt blocks with them.
  virtual void PercentageEncrypted(uint64_t* done, uint64_t* total) const;
  // `count` sectors at volume offset `offset`, in place. Sectors in metadata
  // areas (and, decrypting, sectors not stored encrypted) stay as they are.
  // False, with the buffer unchanged, while no cipher fits the volume.
  virtual bool AesEncryptSectors(void* data, unsigned long count, uint64_t offset) const;
  virtual bool AesDecryptSectors(void* data, unsigned long count, uint64_t offset) const;
  // The relocated boot sectors, decrypted: the file system's own first sectors.
  virtual bool BackupBootSectors(void* buffer, unsigned long* length) const;
  virtual uint64_t GetBackupBootOffset() const;
  // The three metadata-block offsets; true when the third is not 0.
  virtual bool GetInformationOffset(uint64_t* offsets) const;

  BitLockerError LastError() const { return error_; }
  // The device's size less the starting offset; 0 before SetVolume.
  uint64_t PhysicalVolumeSize() const;
  builder::builder_metadata& metadata() { return *metadata_; }
  const builder::builder_metadata& metadata() const { return *metadata_; }
  volume::Manager* volume() const { return volume_.get(); }
  // The cipher of the parsed volume; nullptr until the FVEK is known.
  std::shared_ptr<const SectorCipher> Cipher() const { return cipher_; }

  bool ParseDbr();
  bool ParseInformation();
  bool ParseEowInformation();

 private:
  bool transform(void* data, unsigned long count, uint64_t offset, bool encrypt) const;
  // Sets conversion_ and error_ and returns false when the volume is not held.
  bool beginConversion();
  void writeBootSector();
  void rebuildCipher();
  // [offset, offset + size) lies on the device.
  bool onVolume(uint64_t offset, uint64_t size) const;

  bool processed_ = false;
  // The last ParseEowInformation found both EOW information copies blank.
  bool eow_blank_ = false;
  std::unique_ptr<volume::Manager> volume_;
  std::unique_ptr<builder::builder_metadata> metadata_;
  int8_t status_ = kStatusUnknown;
  BitLockerError error_ = BitLockerError::None;
  ConversionEnd conversion_ = ConversionEnd::None;
  uint64_t step_limit_ = 32ull << 20;
  std::shared_ptr<const SectorCipher> cipher_;
};

BitLockerManager* GetBitLockerMgr();
void DestroyBitLockerMgr(BitLockerManager* engine);

}  // namespace bitlocker
