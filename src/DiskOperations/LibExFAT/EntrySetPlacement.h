// EntrySetPlacement: where the converter puts each entry set in a folder.
//
// exFAT lets a set run over any number of clusters, but the checker of
// Debian 12 (exfatprogs 1.2.0) reads a folder through two cluster-sized
// buffers: a set that reaches into a third cluster reads as corrupt to it,
// and its repair deletes the file. That happens only with clusters of
// 512 bytes, where a long name makes a set of up to 19 entries. A set that
// would reach a third cluster starts at the next cluster instead; the
// entries it skips get kSkippedEntry, a type whose in-use bit is clear
// (never 0x00, which would end the folder for every reader), which every
// reader passes over as an entry not in use.
//
// Both the sizing of the folders and the writing of them ask here, so a
// folder's size counts the skipped entries. Positions and sizes are in
// 32-byte entries from the folder's start.
#pragma once

#include <cstdint>

namespace EntrySetPlacement {

// A file name entry (0xC1) not in use, its name empty.
constexpr uint8_t kSkippedEntry = 0x41;

// Where a set of `entries` starts when the folder is filled up to `next`,
// in clusters of `perCluster` entries: `next` itself, or the start of the
// next cluster when the set would otherwise reach into a third one.
constexpr uint64_t Start(uint64_t next, uint64_t entries, uint64_t perCluster) {
  const uint64_t offset = next % perCluster;
  if (offset == 0 || offset + entries <= 2 * perCluster) return next;
  return next - offset + perCluster;
}

// The folder's fill after a set of `entries` put at Start.
constexpr uint64_t End(uint64_t next, uint64_t entries, uint64_t perCluster) {
  return Start(next, entries, perCluster) + entries;
}

}  // namespace EntrySetPlacement
