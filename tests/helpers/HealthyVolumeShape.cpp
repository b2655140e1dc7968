/*
 * Turns a seed into the description of a test volume and puts its geometry into words. All choices
 * come from one random generator in a fixed order, so adding, removing or moving a draw changes
 * what existing seeds give from that point on. The file system and cluster size are drawn first
 * because the options and the content depend on them.
 */
#include "helpers/HealthyVolumeShape.h"

#include <vector>

#include "helpers/SweepRandom.h"
#include "helpers/SweepNames.h"

namespace vcsweep {
namespace {

constexpr uint64_t kMiB = 1 << 20;

struct Weighted {
  uint32_t value;
  unsigned weight;
};

// Walks the choices, taking each weight off the draw until it falls inside one. The NTFS weights
// add up to 16: a draw of 5 loses 1 three times, and the 2 left is below 4, so it gives 4096. The
// list must not be empty, as the fallback reads its last entry.
uint32_t pick(SweepRandom& random, const std::vector<Weighted>& choices) {
  unsigned total = 0;
  for (const Weighted& c : choices) total += c.weight;
  uint64_t at = random.below(total);
  for (const Weighted& c : choices) {
    if (at < c.weight) return c.value;
    at -= c.weight;
  }
  return choices.back().value;
}

// Every cluster mkntfs makes; 4 KiB, its default, the most often.
const std::vector<Weighted> kNtfsClusters = {
    {512, 1},    {1024, 1},   {2048, 1},   {4096, 4},   {8192, 1},    {16384, 1},   {32768, 1},
    {65536, 1},  {131072, 1}, {262144, 1}, {524288, 1}, {1048576, 1}, {2097152, 1}};
// mkfs.exfat takes up to 32 MiB; past 4 MiB a small volume holds too few.
const std::vector<Weighted> kExfatClusters = {
    {512, 1},    {1024, 1},   {2048, 1},   {4096, 3},   {8192, 1},    {16384, 1},   {32768, 2},
    {65536, 1},  {131072, 2}, {262144, 1}, {524288, 1}, {1048576, 1}, {2097152, 1}, {4194304, 1}};

void drawGeometry(SweepRandom& random, HealthyVolumeShape& s) {
  s.fs = random.percent(62) ? SweepFs::Ntfs : SweepFs::ExFat;
  s.cluster = pick(random, s.fs == SweepFs::Ntfs ? kNtfsClusters : kExfatClusters);
  // A cluster cannot be smaller than a sector, so 4096-byte sectors are drawn only for clusters of
  // at least that size. For smaller clusters the condition stops early and uses up no draw.
  s.sector = s.cluster >= 4096 && random.percent(25) ? 4096 : 512;
  // Large clusters need more room for a few files of their own.
  const bool large = s.cluster >= 131072;
  s.bytes = (large ? random.between(64, 256) : random.between(16, 128)) * kMiB;
  // Replaces the size just drawn, whatever the cluster, so a few volumes are much larger than the
  // rest.
  if (random.percent(5)) s.bytes = random.between(256, 512) * kMiB;
  // exFAT holds at most 11 UTF-16 units in a label, hence the lower bound for it. Otherwise the
  // label stays empty.
  if (random.percent(50)) s.label = utf8(drawName(random, random.between(1, s.fs == SweepFs::Ntfs ? 20 : 11)));
}

void drawOptions(SweepRandom& random, HealthyVolumeShape& s) {
  std::vector<std::string>& o = s.mkfsOptions;
  if (s.fs == SweepFs::ExFat) {
    static const uint32_t kAlignments[] = {65536, 1048576, 4194304};
    const uint32_t align = kAlignments[random.below(3)];
    // The boundary must not be smaller than a cluster: with clusters of 2 MiB only the 4 MiB
    // alignment can be passed on. The alignment is drawn in any case, so the draws after it do not
    // shift.
    if (random.percent(20) && align >= s.cluster) o.insert(o.end(), {"-b", std::to_string(align)});
    if (random.percent(15)) o.push_back("--pack-bitmap");
    return;
  }
  // A partition's place, as every volume Windows made on a disk has it.
  if (random.percent(30)) o.insert(o.end(), {"-p", random.percent(50) ? "2048" : "63", "-H", "255", "-S", "63"});
  if (random.percent(15)) o.insert(o.end(), {"-z", std::to_string(random.between(2, 4))});
  if (random.percent(20)) o.push_back("-I");
  // NTFS compression works only with clusters of up to 4 KiB, the same bound the compressed folder
  // keeps.
  if (s.cluster <= 4096 && random.percent(15)) o.push_back("-C");
}

void drawContent(SweepRandom& random, HealthyVolumeShape& s) {
  const bool ntfs = s.fs == SweepFs::Ntfs;
  // A crowded root gets shorter names: 2,500 names of 60 units come to 150,000 units, while 255
  // each would make 637,500.
  if (random.percent(30)) {
    s.rootFiles = static_cast<int>(random.between(300, 2500));
    s.rootNameUnits = static_cast<int>(random.between(20, 60));
  } else {
    s.rootFiles = static_cast<int>(random.between(0, 40));
    s.rootNameUnits = 255;
  }
  s.folders = static_cast<int>(random.between(0, 10));
  s.filesPerFolder = static_cast<int>(random.between(0, 40));
  s.bigFolder = random.percent(25) ? static_cast<int>(random.between(200, 3000)) : 0;
  s.longestName = random.percent(60) ? 255 : static_cast<int>(random.between(12, 120));
  s.chop = random.percent(40);
  s.sparseFiles = random.percent(40) ? static_cast<int>(random.between(1, 8)) : 0;
  // Here and below, ntfs stands before the draw, so exFAT volumes leave these fields at zero or
  // false and use up no random numbers for them.
  s.compressedFolder = ntfs && s.cluster <= 4096 && random.percent(50);
  if (ntfs && random.percent(40)) {
    s.streamFiles = static_cast<int>(random.between(1, 10));
    s.maxStreams = static_cast<int>(random.between(1, 40));
  }
  s.links = ntfs && random.percent(30) ? static_cast<int>(random.between(1, 12)) : 0;
  s.symlinks = ntfs && random.percent(30) ? static_cast<int>(random.between(1, 10)) : 0;
  s.reparsePoints = ntfs && random.percent(25) ? static_cast<int>(random.between(1, 6)) : 0;
  s.objectIds = ntfs && random.percent(25) ? static_cast<int>(random.between(1, 400)) : 0;
  s.permissions = ntfs && random.percent(30);
  if (ntfs && random.percent(30)) {
    static constexpr Hiberfile kinds[] = {Hiberfile::Zeros, Hiberfile::Data, Hiberfile::Sparse, Hiberfile::Compressed};
    s.hiberfile = kinds[random.below(4)];
    // ntfs-3g compresses only with clusters of 4 KiB or less.
    if (s.hiberfile == Hiberfile::Compressed && s.cluster > 4096) s.hiberfile = Hiberfile::Sparse;
  }
  s.deletePercent = random.percent(40) ? static_cast<int>(random.between(1, 25)) : 0;
  s.fill = random.percent(8);
}

}  // namespace

HealthyVolumeShape HealthyVolumeShape::Draw(uint64_t seed) {
  SweepRandom random(seed);
  HealthyVolumeShape s;
  s.seed = seed;
  drawGeometry(random, s);
  drawOptions(random, s);
  drawContent(random, s);
  return s;
}

std::string HealthyVolumeShape::geometry() const {
  std::string s = std::string(fsName(fs)) + " " + sizeName(cluster) + " clusters, " + sizeName(sector) +
                  " sectors, " + sizeName(bytes);
  if (!mkfsOptions.empty()) {
    s += ", options";
    for (const std::string& o : mkfsOptions) s += " " + o;
  }
  return s;
}

const char* fsName(SweepFs fs) { return fs == SweepFs::Ntfs ? "NTFS" : "exFAT"; }

// The switch has no default, so a compiler can warn when a new kind lacks a name; the "?" is for
// values outside the enumeration.
const char* hiberfileName(Hiberfile kind) {
  switch (kind) {
    case Hiberfile::None: return "none";
    case Hiberfile::Zeros: return "zeros";
    case Hiberfile::Data: return "data";
    case Hiberfile::Sparse: return "sparse";
    case Hiberfile::Compressed: return "compressed";
  }
  return "?";
}

// Uses a larger unit only when it divides evenly, so nothing is rounded: 1,572,864 gives "1536
// KiB" rather than 1.5 MiB, and 1,000 gives "1000 B".
std::string sizeName(uint64_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " B";
}

}  // namespace vcsweep
