// NtfsLogFile: whether an NTFS volume's journal ($LogFile) says the volume
// was left clean.
//
// The journal begins with two restart pages; the one with the higher
// current LSN is the newer. Its restart area is clean when no log client
// has work in the journal or when its clean flag is set; any other journal
// holds changes that a mount would still replay, so the volume's other
// metadata ($Bitmap among it) may lag behind its files. A journal that was
// emptied (0xFF at every place a restart page could begin, as a format or a
// replay leaves it) is clean too. A journal with neither an empty start nor
// one sound restart page is Unreadable. A page a check marked ("CHKD") is not
// clean.
//
// Every value is bounded before use: page sizes are powers of two from 512 to
// 64 KiB inside the journal, the update sequence must match, and the restart
// area and its client array must lie inside the page.
//
// Stateless; the reader is called on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class NtfsLogFile {
 public:
  enum class State { Clean, NotClean, Unreadable };
  // Fills `out` with `length` bytes at `offset` of the journal; false when
  // they cannot be read.
  using Reader = std::function<bool(uint64_t offset, uint64_t length, uint8_t* out)>;

  // The state of a journal of `size` bytes.
  static State Judge(const Reader& read, uint64_t size);

 private:
  struct Restart {
    uint64_t currentLsn = 0;
    bool clean = false;
  };
  static std::optional<Restart> loadRestart(const Reader& read, uint64_t at, uint64_t size);
};
