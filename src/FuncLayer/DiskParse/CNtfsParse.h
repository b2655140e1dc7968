// CNtfsParse: which parts of an NTFS volume hold data.
//
// Reads the boot sector (clusters of 512 bytes to 2 MiB), the runs of $MFT
// (also those listed in its attribute list, which may lie in clusters of its
// own) and the allocation bitmap ($Bitmap, record 6), and turns the bitmap
// into runs of used units: one unit is one bitmap byte, 8 clusters, used when
// any of its clusters is. Units count from the volume's first sector; the last
// unit may reach past the volume's end when the cluster count is not a
// multiple of 8 (copiers cut at the volume's end).
//
// A file's attribute is looked up as ntfs-3g looks it up: through the base
// record's attribute list when it has one, so it may lie in an extension
// record; its bytes are read as ntfs-3g reads them, a hole as zeros and a
// compressed unit expanded.
//
// Every on-disk value is bounded before use: a boot sector with impossible
// sizes, a damaged or torn file record, a malformed run list or attribute
// list, or a read that does not return every byte makes the reader refuse
// (IsReady false, GetBitmap false) instead of guessing. It only reads.
//
// GetCleanState reads the flags of $VOLUME_INFORMATION in $Volume (record
// 3): the dirty flag says a check is due before the volume is trusted (the
// system found it may be inconsistent, or a check was scheduled). A $Volume
// that is torn, damaged or without that resident attribute is Unreadable.
//
// GetShutdownState tells whether Windows shut the volume down fully. A
// volume it hibernated or fast-started (the root folder's hiberfil.sys
// begins with "HIBR" or "WAKE", in any case, or, as ntfs-3g judges it, is
// shorter than the 4096 bytes of a hibernation file's header) or whose
// journal still holds work (NtfsLogFile) may have a $Bitmap that lags behind
// its files; neither mark shows in $Volume. The root folder's index is
// walked node by node (every node once; a node reached twice is damage), so
// no name order is trusted.
//
// GetMapAgreement is the cluster accounting of a check tool. $MFTMirr must
// match $MFT's first records, as ntfs-3g requires. It then reads every
// record of $MFT's stored data (up to its initialized size, as ntfsclone
// does: the work follows what $MFT stores, clusters $Bitmap must mark used),
// and every record in use by its own header counts, base and extension
// records alike: every cluster that the run list of any of its
// non-resident attributes names (data streams, index allocations, bitmaps,
// attribute lists, the system files) must be marked used in $Bitmap, and
// named by no other run (a cross-link, which ntfsclone refuses too). A
// record in use whose bit in $MFT's own bitmap is clear, or that lies past
// that bitmap's end, is a disagreement. A base record's attribute list must
// name only extension records that are in use and belong to it. It reads
// $MFT, $Bitmap and non-resident attribute lists, never a file's data. A
// record marked in use that cannot be read soundly counts as a
// disagreement; a $Bitmap that cannot be read is MapUnreadable.
//
// Ownership: the BlockSource (a CDiskIO, say) is lent and must outlive the reader. One volume per
// reader; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FuncLayer/DiskParse/CleanState.h"
#include "FuncLayer/DiskParse/MapAgreement.h"
#include "FuncLayer/DiskParse/NtfsFileRecord.h"
#include "FuncLayer/DiskParse/NtfsLogFile.h"
#include "FuncLayer/DiskParse/NtfsOnDisk.h"
#include "FuncLayer/DiskParse/NtfsRunList.h"
#include "FuncLayer/DiskParse/PageAligned.h"
#include "FuncLayer/DiskParse/UsedRunMap.h"

class BlockSource;

// A non-resident attribute of a file, by type and name (empty: unnamed).
struct NtfsStream {
  uint32_t type = ntfs::kAttrData;
  std::u16string_view name;
};

// The bytes of a non-resident attribute, as ntfs-3g reads them: a hole
// reads as zeros, a compressed unit expanded, bytes past the initialized
// size as zeros.
struct NtfsData {
  std::vector<SRunInfo> runs;        // in VCN order; a hole from NtfsRunList::kHole
  uint64_t dataSize = 0;
  uint64_t initializedSize = 0;
  uint32_t compressionClusters = 0;  // clusters of a compression unit; 0: not compressed
};

// An attribute's value when it is resident, else its data.
struct NtfsAttribute {
  bool resident = false;
  std::vector<uint8_t> value;
  NtfsData data;
};

class CNtfsParse {
 public:
  CNtfsParse() = default;

  // `firstSector`: the volume's first block on `device`.
  void Init(BlockSource* device, uint64_t firstSector);
  // The boot sector and $MFT were read and make sense.
  bool IsReady() const { return m_bReady; }

  uint32_t GetSecPerCluster() const { return m_sectorsPerCluster; }
  uint64_t GetTotalSectors() const { return m_sBpb.totalSectors; }
  uint32_t GetBytesPerSector() const { return m_sBpb.bytesPerSector; }

  // Inserts the used units into `runs` (an existing start keeps its count).
  // False, with `runs` untouched, when the bitmap cannot be read or trusted.
  bool GetBitmap(BlockSource* device, UsedRunMap& runs);
  // Runs of free clusters, one bit each (first cluster -> count), for the
  // clusters the volume has. False, with `free` untouched, as GetBitmap.
  bool GetFreeClusters(BlockSource* device, UsedRunMap& free);
  uint64_t GetClusterBytes() const { return clusterBytes(); }
  CleanState GetCleanState(BlockSource* device);

  enum class Shutdown {
    Full,          // shut down fully: the allocation map is current
    Hibernated,    // hibernated or fast-started
    LogNotClean,   // the journal holds work not yet done
    Unreadable,    // the journal, the root folder or hiberfil.sys cannot be read soundly
  };
  // `why` gets what was found, in words, unless Full: what could not be
  // read, or what says Windows did not shut the volume down.
  Shutdown GetShutdownState(BlockSource* device, std::string* why = nullptr);
  // `why` gets the first disagreement in words.
  MapAgreement GetMapAgreement(BlockSource* device, std::string* why = nullptr);

 private:
  bool SetBpbInfo(BlockSource* device);
  bool SetMFTRunInfo(BlockSource* device);
  // `length` bytes at byte `offset` of the volume.
  bool GetSectorData(BlockSource* device, uint64_t offset, uint64_t length, void* buffer);
  // File record `number`, read through the runs of $MFT and checked.
  bool GetSectorDataAndFix(BlockSource* device, uint64_t number, NtfsFileRecord& record);
  // Every piece of the attribute `stream` of the file whose base record is
  // `record` (number `number`), as ntfs-3g looks one up: through the
  // record's attribute list when it has one (the list names the pieces the
  // base record holds too), else in the base record. `visit(holder, offset,
  // length)` false stops the lookup as Damaged.
  using PieceVisit = std::function<bool(const NtfsFileRecord& holder, uint32_t offset, uint32_t length)>;
  NtfsFileRecord::Lookup eachPiece(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                   const NtfsStream& stream, const PieceVisit& visit);
  // The non-resident attribute `stream` of that file: its runs in VCN order,
  // holes kept, and its sizes. False when it is absent, resident or damaged.
  bool GetFileDataFrom80H20H(BlockSource* device, const NtfsFileRecord& record, uint64_t number, NtfsData& data,
                             const NtfsStream& stream = NtfsStream());
  // The attribute `stream` of that file, resident or not.
  NtfsFileRecord::Lookup readAttribute(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                       const NtfsStream& stream, NtfsAttribute& out);
  NtfsFileRecord::Lookup lookUp(BlockSource* device, const NtfsFileRecord& record, uint64_t number,
                                const NtfsStream& stream, NtfsData& data, NtfsAttribute* resident);
  bool appendPiece(const NtfsFileRecord& holder, uint32_t offset, uint32_t length, NtfsData& data,
                   uint64_t& nextVcn) const;
  // The entries of `record`'s attribute list, resident or not; none when it
  // has no list.
  bool attributeList(BlockSource* device, const NtfsFileRecord& record,
                     std::vector<NtfsFileRecord::ListedAttribute>& entries);
  // `length` bytes at byte `offset` of a stream whose clusters are `runs`
  // (a hole reads as zeros).
  bool readStream(BlockSource* device, const std::vector<SRunInfo>& runs, uint64_t offset, uint64_t length,
                  uint8_t* out);
  // `length` bytes at byte `offset` of an attribute's data, inside its size.
  bool readData(BlockSource* device, const NtfsData& data, uint64_t offset, uint64_t length, uint8_t* out);
  bool readCompressed(BlockSource* device, const NtfsData& data, uint64_t offset, uint64_t length, uint8_t* out);
  // The runs of $Bitmap's data and the bytes of it that cover the clusters.
  bool bitmapRuns(BlockSource* device, NtfsData& data, uint64_t& bytes);
  bool scanBitmap(BlockSource* device, const NtfsData& data, uint64_t bytes, UsedRunMap& found);
  // The shutdown checks (CNtfsParseShutdown.cpp).
  NtfsLogFile::State journal(BlockSource* device);
  std::optional<bool> hibernated(BlockSource* device, std::string& why);
  // The file reference of `name` in the root folder (nullopt inside: absent);
  // false when the index cannot be read soundly.
  bool findInRoot(BlockSource* device, std::u16string_view name, std::optional<uint64_t>& reference);
  // Up to `length` bytes from the start of the unnamed data of file
  // `reference`; `length` becomes the bytes there were.
  bool readFileStart(BlockSource* device, uint64_t reference, uint8_t* out, uint64_t& length);
  // The accounting (CNtfsParseAccounting.cpp).
  // $MFT's bitmap: its bits in the record, or else its data.
  struct RecordBitmap {
    uint64_t bytes = 0;
    NtfsAttribute attribute;
  };
  // What the walk of the records has found so far.
  struct Walked {
    std::unordered_map<uint64_t, uint64_t> baseOf;      // extension record -> its base
    std::vector<std::pair<uint64_t, uint64_t>> listed;  // (base, record its list names)
    uint64_t first = 0;          // the number of the chunk's first record
    PageAlignedBytes chunk;      // records read at once
    std::vector<uint8_t> marks;  // their bits in $MFT's bitmap
    uint64_t markedRecords = 0;  // records $MFT's bitmap has a bit for
    std::vector<uint8_t> claimed;  // one bit per cluster some run named
    std::vector<SRunInfo> runs;
    std::vector<NtfsFileRecord::ListedAttribute> entries;
  };
  MapAgreement accounting(BlockSource* device, std::string& why);
  bool mirrorMatches(BlockSource* device, std::string& why);
  bool mftBitmap(BlockSource* device, RecordBitmap& out);
  bool readMarks(BlockSource* device, const RecordBitmap& marks, uint64_t offset, uint64_t length, uint8_t* out);
  bool walkRecords(BlockSource* device, const std::vector<uint8_t>& bitmap, Walked& walked, std::string& why);
  bool walkRecord(BlockSource* device, const std::vector<uint8_t>& bitmap, uint64_t number, const uint8_t* bytes,
                  Walked& walked, std::string& why);
  bool loadBitmap(BlockSource* device, std::vector<uint8_t>& bitmap);
  bool bpbMakesSense() const;
  uint64_t clusterBytes() const;
  uint64_t totalClusters() const;

  SNTFSBPB m_sBpb;
  uint32_t m_sectorsPerCluster = 0;  // from the boot sector's byte, which encodes sizes above 128
  NtfsData m_mft;                    // $MFT's own data
  uint64_t m_mftStored = 0;          // its initialized bytes: the records stored
  BlockSource* m_pDiskIo = nullptr;
  uint64_t m_u64StartSector = 0;
  uint32_t m_recordSize = 0;
  bool m_bReady = false;
};
