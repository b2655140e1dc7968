/*
 * Requests are laid end to end from one cursor: the usable byte range is worked out first, a GPT
 * disk then gets its EFI entry, one pass turns requests into sizes, and a last pass places them.
 * Sizing must finish before placing, because what "the rest" means depends on the sum of the fixed
 * sizes. Each refusal returns nullopt and, when `why` is given, puts a sentence there.
 */
#include "model/PartitionPlanner.h"

namespace macsim::PartitionPlanner {
namespace {

constexpr uint64_t kSlack = 1 << 20;

uint64_t alignDown(uint64_t v) { return v - v % kAlign; }

struct Space {
  uint64_t begin = 0, end = 0;
};

Space usable(uint64_t diskBytes, const std::string& scheme) {
  // The guard keeps the unsigned subtraction from wrapping on a tiny disk. The end of 0 it yields,
  // like an MBR end below 1 MiB, is refused by plan()'s cursor check.
  if (scheme == "GPT") return {40 * 512, diskBytes > 34 * 512 ? alignDown(diskBytes - 33 * 512) : 0};
  return {1 << 20, alignDown(diskBytes)};
}

}  // namespace

std::optional<std::vector<PlannedPartition>> plan(uint64_t diskBytes, const std::string& scheme,
                                                  const std::vector<PlanRequest>& requests, std::string* why) {
  Space space = usable(diskBytes, scheme);
  std::vector<PlannedPartition> out;
  uint64_t cursor = space.begin;
  if (scheme == "GPT") {
    out.push_back({Personality("msdos", "FAT32"), "EFI", cursor, kEfiBytes, true});
    cursor += kEfiBytes;
  }
  if (cursor >= space.end) {
    if (why) *why = "The disk is too small for the requested partition map";
    return std::nullopt;
  }
  uint64_t available = space.end - cursor, fixed = 0;
  size_t rests = 0;
  std::vector<uint64_t> sizes;
  for (const PlanRequest& r : requests) {
    // A percentage is of the whole disk, not of the room left: 50% of 1000000000 bytes is
    // 500000000, aligned down to 499998720.
    uint64_t bytes = r.size.rest ? 0 : alignDown(static_cast<uint64_t>(r.size.percent ? r.size.value / 100.0 * diskBytes : r.size.value));
    if (!r.size.rest && bytes == 0) {
      if (why) *why = "A partition size is too small";
      return std::nullopt;
    }
    rests += r.size.rest ? 1 : 0;
    // Sizes near the top of the range must not wrap the sum into something that fits.
    if (__builtin_add_overflow(fixed, bytes, &fixed)) {
      if (why) *why = "The requested partition sizes do not fit on the disk";
      return std::nullopt;
    }
    sizes.push_back(bytes);
  }
  if (fixed > available) {
    uint64_t overflow = fixed - available;
    bool lastFixed = !requests.empty() && !requests.back().size.rest;
    // The last test makes sure more than one aligned block is left after shortening. On a 100 MiB
    // MBR disk, a single 100 MiB request overshoots the 99 MiB available by exactly kSlack and is
    // cut to 99 MiB.
    if (!lastFixed || overflow > kSlack || sizes.back() <= overflow + kAlign) {
      if (why) *why = "The requested partition sizes do not fit on the disk";
      return std::nullopt;
    }
    sizes.back() = alignDown(sizes.back() - overflow);
    // Nothing is left to share now, so an earlier request for the rest gets 0 bytes and is refused
    // in the loop below.
    fixed = available;
  }
  uint64_t restEach = rests ? alignDown((available - fixed) / rests) : 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    uint64_t bytes = requests[i].size.rest ? restEach : sizes[i];
    if (bytes == 0) {
      if (why) *why = "There is no room left for a partition";
      return std::nullopt;
    }
    // Free space moves the cursor but adds no entry, so it does not count towards the map limits
    // below.
    if (requests[i].fs.kind != "free") out.push_back({requests[i].fs, requests[i].name, cursor, bytes, false});
    cursor += bytes;
  }
  if (scheme == "MBR" && out.size() > 4) {
    if (why) *why = "An MBR partition map holds at most 4 partitions";
    return std::nullopt;
  }
  if (scheme == "GPT" && out.size() > kGptEntries) {
    if (why) *why = "A GPT partition map holds at most " + std::to_string(kGptEntries) +
                    " partitions, the EFI system partition included";
    return std::nullopt;
  }
  return out;
}

}  // namespace macsim::PartitionPlanner
