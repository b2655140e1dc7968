// QMX::PartitionTable: a read-mostly view of a disk's partition table.
//
// Load reads the table once; the partitions it finds live as long as the
// table and keep their addresses across every later query. Nothing here
// throws: a sector that cannot be read ends Load with false and LastError()
// says which. One thread at a time; the DiskDevice is not owned and must
// outlive the table.
#pragma once

#include <cstdint>
#include <memory>

#include "FuncLayer/LibPartitionTable/IOException.h"
#include "FuncLayer/LibPartitionTable/Partition.h"
#include "FuncLayer/LibPartitionTable/TableError.h"

class DiskDevice;

namespace QMX {

class PartitionTable {
 public:
  virtual ~PartitionTable() = default;

  // True when the disk carries a valid table of this kind.
  virtual bool Load() = 0;
  virtual uint64_t GetPartitionCount() const = 0;
  // Index from 0 in ascending order of first sector; null outside the table.
  virtual Partition* GetPartition(int index) = 0;
  // True after a Load that ended before the end of the table (a damaged
  // chain of extended boot records): partitions may be missing from the list.
  virtual bool IsIncomplete() const { return false; }
  // The partition named by `slot` in its device name; null when none.
  Partition* GetPartitionBySlot(uint32_t slot);

  // What stopped the last operation; empty after a success or a plain "no".
  const TableError& LastError() const { return lastError_; }

  // The loaded table of the disk (MBR tried first, then GPT), or empty. When
  // a sector cannot be read, or the MBR's extended chain is too long, the
  // answer is empty and *error (when given) says why; GPT is then not tried.
  static std::unique_ptr<PartitionTable> Load(DiskDevice* device, TableError* error = nullptr);

 protected:
  // Runs a table operation; what it throws becomes lastError_ and false.
  // The one place where failures inside the table code become values.
  template <class Body>
  bool guarded(Body&& body) {
    lastError_ = {};
    try {
      return body();
    } catch (const IOException& e) {
      lastError_.kind = e.error == IOError::Read ? TableError::Kind::Read : TableError::Kind::Write;
      lastError_.message = e.what();
    } catch (PartitionTableError) {
      lastError_.kind = TableError::Kind::ChainTooLong;
      lastError_.message = "ParseLogicPartition: too many extended boot records";
    }
    return false;
  }

  TableError lastError_;
};

}  // namespace QMX
