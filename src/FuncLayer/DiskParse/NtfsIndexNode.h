// NtfsIndexNode: the entries of one node of a folder's file-name index
// ($I30): the root node, the value of $INDEX_ROOT, or an index block read
// from $INDEX_ALLOCATION.
//
// Every entry is bounded before it is read: it must lie inside the node's
// used length, move forward by a multiple of 8, hold its key (a $FILE_NAME
// whose name fits) and its subnode's VCN, and the node must end with its
// last entry. A node that breaks a rule does not load.
//
// Plain value; one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class NtfsIndexNode {
 public:
  struct Entry {
    uint64_t fileReference = 0;       // low 48 bits: record; high 16: its sequence number
    std::u16string name;              // empty in the node's last entry
    std::optional<uint64_t> subnode;  // VCN of the node holding the names before this one
  };

  // The root node from the value of $INDEX_ROOT.
  bool LoadRoot(const std::vector<uint8_t>& value);
  // An index block of $INDEX_ALLOCATION read at `vcn`: its signature, update
  // sequence and own VCN are checked.
  bool LoadBlock(std::vector<uint8_t> bytes, uint64_t vcn);

  const std::vector<Entry>& Entries() const { return entries_; }
  // The root's: bytes of one index block, and whether any node lies in
  // $INDEX_ALLOCATION.
  uint32_t BlockSize() const { return blockSize_; }
  bool HasBlocks() const { return hasBlocks_; }

 private:
  bool parse(const std::vector<uint8_t>& bytes, size_t headerAt);
  bool parseEntry(const std::vector<uint8_t>& bytes, size_t at, size_t end, size_t& length);

  std::vector<Entry> entries_;
  uint32_t blockSize_ = 0;
  bool hasBlocks_ = false;
};
