// AllocationTrust: whether a volume's allocation map shows every cluster a
// file holds, the question every engine asks before it writes into clusters
// the map calls free (free-space wipe, conversion, BitLocker turn-on) or
// copies only the clusters it calls used (used-cluster copy and clone), or
// grows the volume.
//
// Only a volume that was shut down cleanly keeps its map current. The map
// may lag behind the files of:
//   - a FAT volume whose boot sector says it is mounted, or whose FAT entry 1
//     has its clean-shutdown bit cleared or its hard-error bit cleared; the
//     entry is read from the FAT in use (with FAT32 mirroring off, the one
//     BPB_ExtFlags names), the FAT every reader of this system reads;
//   - an exFAT volume marked VolumeDirty or MediaFailure;
//   - an NTFS volume whose $Volume is marked dirty, that Windows hibernated
//     or fast-started (a hiberfil.sys shorter than its header counts, as
//     ntfs-3g counts it), or whose journal still holds work.
// A mark that cannot be read soundly is no answer (Unreadable): the volume
// is not trusted, and the answer says what could not be read.
//
// A clean volume is trusted only when its own records agree with its map
// (MapAgreement): every cluster an NTFS file record names is marked in
// $Bitmap, every FAT chain runs over used clusters to its end and is as long
// as its entry's size needs, every exFAT stream's clusters are marked in the
// bitmap. A driver fault or a write cut short can leave a clean volume whose
// map calls a file's clusters free; only a check tool mends it. A record
// that cannot be read soundly counts as a disagreement: a writer that cannot
// prove a cluster free treats it as used. A map that cannot be read at all
// is no map (NoMap). The walk reads records only (the MFT, the FAT, the
// folders), once per Judge.
//
// Anything that is not a FAT16, FAT32, exFAT or NTFS volume these readers
// accept has no map to trust (FAT12 among them).
//
// A plain function over a lent BlockSource; it only reads. One thread at a
// time.
#pragma once

#include <cstdint>
#include <string>

class BlockSource;

namespace AllocationTrust {

enum class FileSystem { None, Fat, ExFat, Ntfs };

enum class Verdict {
  Trusted,
  NoMap,        // no volume whose map this system reads
  NotClean,     // marked as not cleanly unmounted or with errors
  Unreadable,   // its marks, or what says whether it was shut down, cannot be read soundly
  NotShutDown,  // NTFS that Windows hibernated or left with work in its journal
  Disagrees,    // clean, but its records name clusters its map calls free: it needs a check
};

struct Answer {
  FileSystem fileSystem = FileSystem::None;
  Verdict verdict = Verdict::NoMap;
  // In words: Disagrees: the first record that does; Unreadable: what;
  // NotShutDown: what says so.
  std::string disagreement;
  bool trusted() const { return verdict == Verdict::Trusted; }
};

// The volume whose first block is `firstBlock` of `device`.
Answer Judge(BlockSource* device, uint64_t firstBlock);

// The verdict in a few words, for reports.
const char* VerdictName(Verdict verdict);

}  // namespace AllocationTrust
