// Parsing the disk tool's listing: the device monitor does this several times
// a second. A listing of N disks, each with a few partitions, in XML (as the
// tool prints it) and in binary. Time per parse should grow linearly with N.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Plist.h"

namespace {

// Names, mount points and identifiers differ per partition, while the two UUIDs repeat. Index 1 is
// the EFI partition, and sizes grow with the index: index 3 gives 629145600 bytes.
vc::PlistValue partition(int disk, int index) {
  vc::PlistValue p;
  std::string id = "disk" + std::to_string(disk) + "s" + std::to_string(index);
  p.set("Content", index == 1 ? "EFI" : "Microsoft Basic Data");
  p.set("DeviceIdentifier", id);
  p.set("DiskUUID", "9A3F1C2E-4B5D-4E6F-8A7B-0C1D2E3F4A5B");
  p.set("MountPoint", "/Volumes/Volume " + id);
  p.set("Size", vc::PlistValue(int64_t{209715200} * index));
  p.set("VolumeName", "Volume " + id);
  p.set("VolumeUUID", "1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0");
  return p;
}

// Each disk brings four partitions and one WholeDisks entry, so the listing grows in step with the
// disk count: 16 disks hold 64 partitions. Both formats are written from the same tree.
std::string listing(int disks, bool binary) {
  vc::PlistValue root;
  for (int d = 0; d < disks; ++d) {
    vc::PlistValue disk;
    disk.set("Content", "GUID_partition_scheme");
    disk.set("DeviceIdentifier", "disk" + std::to_string(d));
    disk.set("OSInternal", false);
    disk.set("Size", vc::PlistValue(int64_t{500107862016}));
    for (int p = 1; p <= 4; ++p) disk.mutableDict()["Partitions"].append(partition(d, p));
    root.mutableDict()["AllDisksAndPartitions"].append(disk);
    root.mutableDict()["WholeDisks"].append("disk" + std::to_string(d));
  }
  return binary ? vc::Plist::toBinary(root) : vc::Plist::toXml(root);
}

// The listing is built before the loop, so only parsing is timed. DoNotOptimize keeps the compiler
// from dropping the unused result.
void parseListing(benchmark::State& state, bool binary) {
  const std::string bytes = listing(static_cast<int>(state.range(0)), binary);
  for (auto _ : state) {
    auto v = vc::Plist::parse(bytes);
    benchmark::DoNotOptimize(v);
  }
  // With linear parsing, the bytes per second reported here stay about level as the listing grows.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ParseXmlListing(benchmark::State& state) { parseListing(state, false); }
void BM_ParseBinaryListing(benchmark::State& state) { parseListing(state, true); }
void BM_WriteXmlListing(benchmark::State& state) {
  // The tree comes from parsing an XML listing once, outside the timed loop, so the loop measures
  // only toXml.
  auto v = vc::Plist::parse(listing(static_cast<int>(state.range(0)), false));
  for (auto _ : state) benchmark::DoNotOptimize(vc::Plist::toXml(*v));
}

// Each step has four times the disks of the one before, so linear parsing shows about four times
// the time per iteration.
BENCHMARK(BM_ParseXmlListing)->Arg(4)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_ParseBinaryListing)->Arg(4)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_WriteXmlListing)->Arg(16)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
