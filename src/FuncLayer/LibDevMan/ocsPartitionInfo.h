// ocsPartitionInfo: one partition or APFS container of a disk's partition
// map, read by the disk clone task and the clone engine. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ocsPartitionInfo {
  std::optional<std::string> identifier = std::string();
  std::optional<std::string> partitionName = std::string();
  // A partition's file system; "BitLocker"; "container" or "containerLocker".
  std::optional<std::string> partitionType = std::string();
  std::optional<std::string> subUUIDs = std::string();  // a container: ";" and a volume UUID per volume
  uint64_t partitionOffset = 0;
  uint64_t partitionSize = 0;
  uint64_t partitionUsedSize = 0;  // a container: the sum over its volumes
};
