// PartitionPlanner: where the partitions of a partitioning or erase request
// go on a disk.
//
// GPT: entries start at byte 20480 (sector 40); the 200 MiB EFI system
// partition comes first. MBR: the first partition starts at 1 MiB. Starts
// and sizes are multiples of 4 KiB. Sizes are bytes, a percentage of the
// disk, or the rest ("R" or "0", shared equally when several ask for it).
// "Free Space" entries take room but make no partition. A last fixed-size
// partition that overshoots the end by at most 1 MiB is shortened to fit
// (the disk's own structures take that much); anything larger does not fit.
// A map holds at most 4 (MBR) or 128 (GPT) partitions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Personalities.h"
#include "model/Text.h"

namespace macsim {

struct PlanRequest {
  Personality fs;
  std::string name;
  Text::SizeWord size;
};

struct PlannedPartition {
  Personality fs;
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
  bool efi = false;
};

namespace PartitionPlanner {

inline constexpr uint64_t kEfiBytes = 209715200;  // 200 MiB
inline constexpr uint64_t kAlign = 4096;
inline constexpr size_t kGptEntries = 128;  // the table written before sector 40 holds no more

std::optional<std::vector<PlannedPartition>> plan(uint64_t diskBytes, const std::string& scheme,
                                                  const std::vector<PlanRequest>& requests, std::string* why);

}  // namespace PartitionPlanner
}  // namespace macsim
