/*
 * Renders each whole disk as a block of text: a heading line, the column titles, row 0 for the
 * disk itself and a row for each partition or APFS volume. The spacing in `header` has to match
 * the widths in `row`, so the two are changed together.
 */
#include "diskutil/ListText.h"

#include <cstdio>

#include "diskutil/WholeDisks.h"
#include "image/PartitionTypes.h"
#include "model/ApfsRecords.h"
#include "model/Personalities.h"
#include "model/Text.h"

namespace macsim::ListText {
namespace {

// The widths pad but do not cut, so a name longer than 23 characters pushes the size and
// identifier to the right. snprintf limits the row to 511 characters.
std::string row(int n, const std::string& type, const std::string& name, const std::string& size, const std::string& id) {
  char line[512];
  std::snprintf(line, sizeof line, "%4d:%27s %-23s %10s   %s\n", n, type.c_str(), name.c_str(), size.c_str(), id.c_str());
  return line;
}

const char* header = "   #:                       TYPE NAME                    SIZE       IDENTIFIER\n";

std::string diskText(const Machine& machine, const Disk& d) {
  std::string out = "/dev/" + d.id + " (" + (d.internal ? "internal" : "external") + ", " +
                    (d.isVirtual ? "virtual" : "physical") + "):\n" + header;
  std::string scheme = d.scheme == "GPT" ? "GUID_partition_scheme" : d.scheme == "MBR" ? "FDisk_partition_scheme" : "";
  // A file system directly on the disk takes the place of the scheme, so row 0 shows its visible
  // name and the volume's name.
  if (d.volume) {
    FsNames n = Personalities::names(d.volume->kind, d.volume->fatVersion, d.volume->caseSensitive, d.volume->journaled);
    scheme = n.userVisible;
  }
  out += row(0, scheme, d.volume ? d.volume->name : "", "*" + Text::humanSize(d.size), d.id);
  for (const Partition& p : d.partitions) {
    std::string name = p.volume ? p.volume->name : "";
    // A partition that stores a container shows the container's identifier, even over a volume
    // name.
    if (const Container* c = machine.containerOnStore(d.partitionId(p.index))) name = "Container " + c->id;
    // The row number is the partition's own index, so partitions 1 and 3 print as 1 and 3 and
    // agree with their identifiers. Container rows are simply counted from 1.
    out += row(p.index, PartitionTypes::contentName(p.type), name, Text::humanSize(p.size), d.partitionId(p.index));
  }
  return out;
}

std::string containerText(const Machine& machine, const Container& c) {
  std::string out = "/dev/" + c.id + " (synthesized):\n" + header;
  out += row(0, "APFS Container Scheme", "-", "+" + Text::humanSize(ApfsRecords::capacity(machine, c)), c.id);
  out += "                                 Physical Store " + c.store + "\n";
  int n = 1;
  for (const ApfsVolume& v : c.volumes) {
    out += row(n++, "APFS Volume", v.name, Text::humanSize(static_cast<uint64_t>(v.used)), v.id);
  }
  return out;
}

}  // namespace

std::string build(const Machine& machine, const std::string& onlyWhole) {
  std::string out;
  for (const WholeDisk& w : wholeDisks(machine)) {
    if (!onlyWhole.empty() && w.id() != onlyWhole) continue;
    // Tests the output rather than the position in the loop, so the first block printed gets no
    // blank line even when disks before it were filtered out.
    if (!out.empty()) out += "\n";
    out += w.disk ? diskText(machine, *w.disk) : containerText(machine, *w.container);
  }
  return out;
}

}  // namespace macsim::ListText
