// The disk clone engine over partition layouts the disk tool cannot
// rebuild: MBR disks with primaries in any order, extended containers with
// logical partitions and gaps, and a GPT disk whose entries are out of order
// with gaps. Each is made by sfdisk or sgdisk, its FAT and NTFS volumes
// filled with files, and cloned onto an equal, a larger and a smaller disk.
// The target's table must read back from sfdisk -d exactly as the source's
// (every partition in its slot, at its offset, of its size and type) and
// every file must read back; a target that ends before a partition does is
// refused before anything is written. The EFI volume of a source whose EFI
// partition is larger than the disk tool's goes over file by file, every
// name as its bytes, or is refused before the disk tool runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "../ProgressLog.h"
#include "CloneFixture.h"
#include "FuncLayer/DailyLogFile.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"
#include "LogicalLayer/TaskModule/Clone/DiskClone.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/DeviceNodes.h"
#include "support/CopyLayoutDisks.h"
#include "support/FatFolders.h"
#include "support/FakeProgressClock.h"
#include "support/HostTools.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using vctest::FileSet;
using vctest::tool;
using vctest::Window;

constexpr uint64_t kSector = 512;
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kSourceBytes = 64 * kMiB;

struct Part {
  int number;          // the slot sfdisk -d names
  uint64_t start;      // sectors
  uint64_t size;       // sectors
  std::string kind;    // "msdos", "ntfs", or "" for an extended container
};

struct Layout {
  const char* name;
  bool gpt;
  std::vector<Part> parts;  // in the order the table lists them
};

const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = {
      {"primaries only", false, {{1, 2048, 24576, "msdos"}, {2, 26624, 20480, "ntfs"}}},
      {"a primary and an extended container with one logical", false,
       {{1, 2048, 24576, "msdos"}, {2, 26624, 22528, ""}, {5, 28672, 20480, "ntfs"}}},
      {"two primaries and an extended container with two logicals and a gap", false,
       {{1, 2048, 16384, "msdos"},
        {2, 18432, 16384, "ntfs"},
        {3, 36864, 61440, ""},
        {5, 38912, 16384, "msdos"},
        {6, 67584, 16384, "ntfs"}}},
      {"primaries out of disk order", false, {{1, 40960, 20480, "ntfs"}, {2, 2048, 24576, "msdos"}}},
      {"GPT entries out of disk order with gaps", true, {{1, 40960, 20480, "ntfs"}, {2, 4096, 24576, "msdos"}}},
  };
  return all;
}

FileSet filesOf(const Part& p) {
  if (p.kind == "msdos") {
    return {{"notes.txt", "slot " + std::to_string(p.number) + "\n"}, {"big.bin", vctest::pattern(2 * kMiB, p.number)}};
  }
  return {{"report.bin", vctest::pattern(2 * kMiB, 100 + p.number)}, {"small.txt", "NTFS in slot " + std::to_string(p.number) + "\n"}};
}

uint64_t endOf(const Layout& layout) {
  uint64_t end = 0;
  for (const Part& p : layout.parts) end = std::max(end, (p.start + p.size) * kSector);
  return layout.gpt ? end + 33 * kSector : end;  // the backup table follows the last partition
}

void must(const std::vector<std::string>& argv) {
  const auto r = tool(argv);
  ASSERT_TRUE(r.ok()) << argv.front() << ": " << r.out << r.err;
}

// The source disk: the table, then each volume made apart and put in place.
void buildSource(const Layout& layout, const std::string& image, const std::string& scratch) {
  std::filesystem::create_directories(scratch);
  must({"truncate", "-s", std::to_string(kSourceBytes), image});
  if (layout.gpt) {
    std::vector<std::string> argv = {"sgdisk"};
    for (const Part& p : layout.parts) {
      const std::string n = std::to_string(p.number);
      argv.insert(argv.end(), {"-n", n + ":" + std::to_string(p.start) + ":" + std::to_string(p.start + p.size - 1),
                               "-t", n + ":0700"});
    }
    argv.push_back(image);
    must(argv);
  } else {
    std::ostringstream script;
    script << "label: dos\n";
    for (const Part& p : layout.parts) {
      const char* type = p.kind.empty() ? "5" : p.kind == "ntfs" ? "7" : "6";
      script << image << p.number << " : start=" << p.start << ", size=" << p.size << ", type=" << type << "\n";
    }
    vc::ProcessSpec spec;
    spec.program = "sfdisk";
    spec.args = {"--no-reread", "--no-tell-kernel", "-q", image};
    spec.stdinData = script.str();
    const auto r = vc::ProcessRunner::shared().run(spec);
    ASSERT_TRUE(r.ok()) << r.out << r.err;
  }
  for (const Part& p : layout.parts) {
    if (p.kind.empty()) continue;
    const std::string volume = scratch + "/volume" + std::to_string(p.number) + ".img";
    const std::string file = scratch + "/file";
    if (p.kind == "msdos") {
      must({"mkfs.fat", "-F", "16", "-s", "1", "-n", "SLOT" + std::to_string(p.number), "-C", volume,
            std::to_string(p.size * kSector / 1024)});
      for (const auto& [name, bytes] : filesOf(p)) {
        vctest::writeFile(file, bytes);
        must({"mcopy", "-i", volume, file, "::" + name});
      }
    } else {
      must({"truncate", "-s", std::to_string(p.size * kSector), volume});
      must({"mkntfs", "-F", "-Q", "-q", "-s", "512", "-p", std::to_string(p.start), "-H", "255", "-S", "63", "-L",
            "Slot " + std::to_string(p.number), volume});
      for (const auto& [name, bytes] : filesOf(p)) {
        vctest::writeFile(file, bytes);
        must({"ntfscp", "-f", volume, file, name});
      }
    }
    must({"dd", "if=" + volume, "of=" + image, "bs=512", "seek=" + std::to_string(p.start), "conv=notrunc,sparse",
          "status=none"});
  }
  std::filesystem::remove_all(scratch);
}

// sfdisk -d's partition lines, without the device names and the header that
// names the disk's own size (last-lba) or path.
std::vector<std::string> tableOf(const std::string& image) {
  const auto r = tool({"sfdisk", "-d", image});
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(image, 0) == 0) lines.push_back(line.substr(image.size()));
    else if (line.rfind("label:", 0) == 0 || line.rfind("label-id:", 0) == 0) lines.push_back(line);
  }
  return lines;
}

class EngineClone : public ::testing::Test {
 protected:
  // The engine as the disk clone task runs it: the one final value.
  int64_t cloneByEngine(const std::string& source, const std::string& target) {
    DeviceModule device;
    device.GetAllDiskInfoResume();
    const auto partitions = device.GetPartitionsById(source);
    CTaskProgressTiming timing;
    timing.throttleMs = 0;
    timing.stageSettleMs = 0;
    CTaskProgress progress(100, std::make_shared<vctest::TickingProgressClock>(), timing);
    int64_t last = 0;
    progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t) { last = value; });
    CloneEnvironment env;
    env.wait = [](std::chrono::milliseconds) {};
    CloneOperation engine(env);
    engine.setTaskProgress(&progress);
    engine.doClone(source, device.GetDevSizeById(2, source), device.GetPartitionMapById(source).value_or(""),
                   partitions ? *partitions : DeviceModule::PartitionList{}, target, device.GetDevSizeById(2, target), 0);
    return last;
  }

  // What the disk clone task answers when given `target` after `source`: 0 or its refusal.
  int64_t targetRefusal(const std::string& source, const std::string& target) {
    auto device = std::make_shared<DeviceModule>();
    device->GetAllDiskInfoResume();
    TaskModule module;
    TaskEngines engines;
    engines.clone = std::make_shared<CloneTasks>(CloneTaskEnvironment{});
    module.SetEngines(engines);
    module.SetDeviceModule(device);
    const uint64_t id = module.CreateTask(1);
    EXPECT_NE(id, 0u);
    int64_t err = 0;
    EXPECT_TRUE(module.AddTaskParameter(1, TaskParam("/dev/" + source), &err)) << err;
    int64_t refused = 0;
    module.AddTaskParameter(2, TaskParam("/dev/" + target), &refused);
    module.RemoveTaskParameterById(id, "");
    return refused;
  }

  // The disk clone task through the task module, as the clone screen
  // drives it: its one final value, and in `reason` what the failure named.
  int64_t cloneByTask(const std::string& source, const std::string& target, std::string* reason,
                      const vc::DeviceNodes* nodes = nullptr) {
    auto device = std::make_shared<DeviceModule>();
    device->GetAllDiskInfoResume();
    CloneTaskEnvironment env;
    env.wait = [](std::chrono::milliseconds) {};
    env.diskClone.wait = [](std::chrono::milliseconds) {};
    if (nodes) env.diskClone.nodes = nodes;
    env.probeBuffer = 64 << 10;
    env.probeWrites = 2;
    TaskModule module;
    TaskEngines engines;
    engines.clone = std::make_shared<CloneTasks>(env);
    module.SetEngines(engines);
    module.SetDeviceModule(device);
    const uint64_t id = module.CreateTask(1);
    int64_t err = 0;
    EXPECT_TRUE(module.AddTaskParameter(1, TaskParam("/dev/" + source), &err)) << err;
    EXPECT_TRUE(module.AddTaskParameter(2, TaskParam("/dev/" + target), &err)) << err;
    EXPECT_TRUE(module.AddTaskParameter(3, TaskParam::Flag(false), &err)) << err;
    vctest::ProgressLog log;
    module.setPgCallback(log.callback());
    EXPECT_TRUE(module.StartTask(id));
    const int64_t value = log.waitFinal(std::chrono::seconds(180));
    *reason = module.GetTaskFailureReason(id);
    module.RemoveTaskParameterById(id, "");
    EXPECT_TRUE(module.WaitForTasksToEnd(std::chrono::seconds(180)));
    return value;
  }

  // A source whose EFI partition (300 MiB, 40 sectors in) is larger than
  // the disk tool's, and a blank target of its size, both attached.
  struct EfiDisks {
    std::string sourceImage, targetImage, source, target;
  };
  EfiDisks efiDisks();
  // The clone of `d` through the task refused with `code` before the disk
  // tool ran, what it named `named`, the target and the source as they
  // were; what the run logged.
  std::string expectRefusedByTask(const EfiDisks& d, int32_t code, const std::string& named);

  vctest::MacsimMachine machine{vctest::MacsimMachine::Kind::Empty};
};

class CloneLayouts : public EngineClone, public ::testing::WithParamInterface<std::tuple<size_t, int>> {};

TEST_P(CloneLayouts, TheTargetHoldsTheSourcesLayoutAndFilesOrIsRefused) {
  const Layout& layout = layouts()[std::get<0>(GetParam())];
  const int change = std::get<1>(GetParam());  // target size: -1 smaller, 0 equal, 1 larger
  SCOPED_TRACE(std::string(layout.name) + ", target " + (change < 0 ? "smaller" : change == 0 ? "equal" : "larger"));
  const std::string sourceImage = machine.path("images/source.img");
  std::filesystem::create_directories(machine.path("images"));
  buildSource(layout, sourceImage, machine.path("scratch"));
  if (HasFatalFailure()) return;
  const std::vector<std::string> sourceTable = tableOf(sourceImage);
  ASSERT_FALSE(sourceTable.empty());
  const std::string source = machine.attach(sourceImage, true, "Source Disk");
  const uint64_t targetBytes = change < 0 ? 40 * kMiB : change == 0 ? kSourceBytes : 100 * kMiB;
  const std::string targetImage = machine.makeImage("target.img", targetBytes);
  const std::string target = machine.attach(targetImage, true, "Target Disk");
  ASSERT_FALSE(source.empty());
  ASSERT_FALSE(target.empty());

  const bool fits = endOf(layout) <= targetBytes;
  // The task takes a smaller disk only when every partition ends inside it.
  EXPECT_EQ(targetRefusal(source, target), fits ? 0 : DiskClone::kTargetTooSmall);
  const int64_t result = cloneByEngine(source, target);
  if (!fits) {
    EXPECT_LT(result, 0) << "a partition ends past the target";
    EXPECT_TRUE(tableOf(targetImage).empty()) << "nothing was written";
    return;
  }
  ASSERT_EQ(result, 100);
  EXPECT_EQ(tableOf(targetImage), sourceTable);
  if (layout.gpt) EXPECT_EQ(vctest::sgdiskProblems(targetImage), "");
  const std::string scratch = machine.path("check");
  for (const Part& p : layout.parts) {
    if (p.kind.empty()) continue;
    const Window w{p.start * kSector, p.size * kSector, p.kind};
    EXPECT_EQ(vctest::fsckProblems(targetImage, w, scratch), "") << "slot " << p.number;
    EXPECT_EQ(vctest::differingFiles(targetImage, w, filesOf(p), scratch), std::vector<std::string>{})
        << "slot " << p.number;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CloneLayouts,
                         ::testing::Combine(::testing::Range<size_t>(0, 5), ::testing::Values(-1, 0, 1)));

// A whole-disk NTFS volume whose boot code happens to read as a table (one
// entry of type 0x07 over sectors 2048..3071): the listing shows that
// phantom partition, yet the volume is what the disk holds. The clone
// copies every sector onto an equal disk and refuses one that holds the
// phantom partition but not the volume, writing nothing to it.
TEST_F(EngineClone, ASuperfloppyWhoseBootCodeReadsAsATableIsClonedWholeOrRefused) {
  std::filesystem::create_directories(machine.path("images"));
  const std::string sourceImage = machine.path("images/floppy.img"), file = machine.path("file");
  const FileSet files = {{"report.bin", vctest::pattern(3 * kMiB, 7)}, {"notes.txt", "on the superfloppy\n"}};
  must({"truncate", "-s", std::to_string(24 * kMiB), sourceImage});
  must({"mkntfs", "-F", "-Q", "-q", "-c", "4096", "-L", "Floppy", sourceImage});
  for (const auto& [name, bytes] : files) {
    vctest::writeFile(file, bytes);
    must({"ntfscp", "-f", sourceImage, file, name});
  }
  std::string entries(64, '\0');
  entries[4] = 0x07;
  entries[8 + 1] = 0x08;   // first sector 2048
  entries[12 + 1] = 0x04;  // 1024 sectors
  {
    std::fstream image(sourceImage, std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(446);
    image.write(entries.data(), static_cast<std::streamsize>(entries.size()));
    ASSERT_TRUE(image.good());
  }
  const std::string source = machine.attach(sourceImage, true, "Floppy");
  ASSERT_FALSE(source.empty());
  {
    DeviceModule device;
    device.GetAllDiskInfoResume();
    const auto listed = device.GetPartitionsById(source);
    ASSERT_TRUE(listed && listed->size() == 1) << "the listing does not show the phantom partition";
    EXPECT_EQ(listed->front().partitionOffset, 2048 * kSector);
  }

  const std::string equalImage = machine.makeImage("equal.img", 24 * kMiB);
  const std::string equal = machine.attach(equalImage, true, "Equal");
  ASSERT_EQ(cloneByEngine(source, equal), 100);
  EXPECT_TRUE(vctest::readFile(equalImage) == vctest::readFile(sourceImage)) << "a sector was not copied";
  for (const auto& [name, bytes] : files) EXPECT_EQ(tool({"ntfscat", equalImage, name}).out, bytes) << name;

  const std::string smallImage = machine.makeImage("small.img", 8 * kMiB);
  const std::string small = machine.attach(smallImage, true, "Small");
  EXPECT_LT(cloneByEngine(source, small), 0) << "the phantom partition fits, the volume does not";
  EXPECT_TRUE(vctest::readFile(smallImage) == std::string(8 * kMiB, '\0')) << "written before the refusal";
}

// The disks whose sectors lie beyond what each partition's first volume
// names (an EBR moved far in front of its logical, a chain out of disk
// order, dynamic disks, data past a volume's end), cloned onto an equal
// disk: the target holds the source's table, every file and every byte of
// data, and the machine lists the same partitions on it. A GPT that starts
// with an EFI partition goes the macOS way, whose raw copy of each partition
// keeps the same.
TEST_F(EngineClone, EveryBlockASystemReadsReachesTheTarget) {
  using vctest::LayoutDisk;
  const auto slices = [](const std::string& disk) {
    DeviceModule device;
    device.GetAllDiskInfoResume();
    std::vector<std::string> found;
    if (const auto listed = device.GetPartitionsById(disk))
      for (const ocsPartitionInfo& p : *listed) found.push_back(p.identifier.value_or("").substr(disk.size()));
    return found;
  };
  int round = 0;
  for (LayoutDisk::Kind kind : LayoutDisk::kAll) {
    SCOPED_TRACE(vctest::layoutDiskName(kind));
    const std::string n = std::to_string(++round);
    const std::string sourceImage = machine.makeImage("source" + n + ".img", 0);
    const LayoutDisk disk = vctest::makeLayoutDisk(sourceImage, kind);
    const std::string source = machine.attach(sourceImage, true, "Source " + n);
    const std::string targetImage = machine.makeImage("target" + n + ".img", disk.bytes);
    const std::string target = machine.attach(targetImage, true, "Target " + n);
    ASSERT_FALSE(source.empty() || target.empty());

    ASSERT_EQ(cloneByEngine(source, target), 100);

    if (disk.rebuiltByClone()) {  // the macOS way: the disk tool made the table
      vctest::expectLayoutDiskRebuilt(sourceImage, targetImage, disk);
    } else {
      vctest::expectLayoutDiskCopied(sourceImage, targetImage, disk);
    }
    EXPECT_FALSE(slices(source).empty());
    EXPECT_EQ(slices(target), slices(source));
  }
}


constexpr uint64_t kEfiOffset = 40 * kSector;  // the EFI volume of the layout disks
constexpr uint64_t kSlotsSearched = 16 * kMiB;  // folders and small files lie this near a volume's start

// ASCII text as UTF-16LE, as a long-name slot holds it.
std::string utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Where `bytes` stand, once, near the start of the EFI volume: the offset from its start.
size_t findOnce(const std::string& image, const std::string& bytes) {
  const std::string head = vctest::readRange(image, kEfiOffset, kSlotsSearched);
  const size_t at = head.find(bytes);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(head.find(bytes, at + 1), std::string::npos);
  return at;
}

size_t patchOnce(const std::string& image, const std::string& from, const std::string& to) {
  const size_t at = findOnce(image, from);
  if (at != std::string::npos) vctest::patchFile(image, kEfiOffset + at, to);
  return at;
}

// mdir's listing of every folder in a UTF-8 locale, without the lines on the volume's name, serial and free space.
std::string mdirListing(const std::string& image, uint64_t offset) {
  const auto r = tool({"mdir", "-/", "-a", "-i", image + "@@" + std::to_string(offset), "::"});
  EXPECT_TRUE(r.ok()) << r.out << r.err;
  std::istringstream in(r.out);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.find("Volume ") == std::string::npos && line.find("bytes free") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// Sleuthkit's paths, each with its file's bytes (icat).
std::map<std::string, std::string> sleuthkitTree(const std::string& image, uint64_t offset) {
  const std::string sectors = std::to_string(offset / kSector);
  std::map<std::string, std::string> tree;
  std::istringstream in(tool({"fls", "-r", "-p", "-o", sectors, image}).out);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':'), tab = line.find('\t');
    if (tab == std::string::npos || line.find("(Volume Label Entry)") != std::string::npos) continue;
    const std::string kind = line.substr(0, 3), path = line.substr(tab + 1);
    if (kind == "d/d") tree[path] = "(folder)";
    if (kind == "r/r") tree[path] = tool({"icat", "-o", sectors, image, line.substr(4, colon - 4)}).out;
  }
  return tree;
}

uint64_t freeClusters(const std::string& image, uint64_t offset) {
  const std::string info = tool({"minfo", "-i", image + "@@" + std::to_string(offset), "::"}).out;
  const size_t at = info.find("free clusters=");
  return at == std::string::npos ? ~0ull : std::stoull(info.substr(at + 14));
}

std::string sha256(const std::string& image) { return tool({"sha256sum", image}).out.substr(0, 64); }

// The EFI volume of a source whose EFI partition is larger than the disk
// tool's goes over file by file, every name as its own bytes: long names
// beyond Latin, one outside the BMP, one holding an unpaired surrogate that
// no character set spells, two that differ only in a non-ASCII letter's
// case (Linux keeps both), and a short name alone whose letter is an OEM
// code page's. Before one more long name stands an orphan part, which
// fsck.fat names and every reader passes over. The target lists as the
// source through mdir in a UTF-8 locale and through sleuthkit, every file's
// bytes equal, the slots of the odd names are the same bytes, the orphan
// stays behind and fsck.fat finds nothing.
TEST_F(EngineClone, TheEfiFilesKeepEveryNameAsItsBytes) {
  using vctest::LayoutDisk;
  const std::string sourceImage = machine.makeImage("source.img", 0);
  const LayoutDisk disk = vctest::makeLayoutDisk(sourceImage, LayoutDisk::Kind::LargeEfi);
  const std::string efi = sourceImage + "@@" + std::to_string(kEfiOffset), file = machine.path("file");
  must({"mmd", "-i", efi, "::EFI/Grüße"});
  for (const char* name : {"EFI/Grüße/日本語.txt", "EFI/Äpfel.txt", "EFI/Zpfel.txt", "EFI/Qsurrogate.txt",
                           "EFI/WWsmile.txt", "EFI/XBER.TXT", "EFI/an-orphan-part-stands-before.txt"}) {
    vctest::writeFile(file, std::string("file ") + name + "\n");
    must({"mcopy", "-i", efi, file, std::string("::") + name});
  }
  // Names mtools cannot write, put into the slots it made.
  const std::vector<size_t> odd = {
      patchOnce(sourceImage, utf16("Zpfel"), "\xE4" + std::string(1, '\0') + utf16("pfel")),
      patchOnce(sourceImage, utf16("Qsurr"), std::string("\x00\xD8", 2) + utf16("surr")),
      patchOnce(sourceImage, utf16("WWsmi"), std::string("\x3D\xD8\x00\xDE", 4) + utf16("smi")),
      findOnce(sourceImage, "\xE5\x65\x2C\x67\x9E\x8A")};  // 日本語
  patchOnce(sourceImage, "XBER    TXT", "\x9A" "BER    TXT");  // Ü in code page 850
  // The three slots of "an-orphan-part-stands-before.txt": its last part
  // made a five-part name's orphan, the next part the start of a name.
  const std::string orphan = "\x45" + utf16("re.tx");
  const size_t orphanAt = patchOnce(sourceImage, "\x43" + utf16("re.tx"), orphan);
  patchOnce(sourceImage, "\x02" + utf16("t-sta"), "\x42" + utf16("t-sta"));
  ASSERT_FALSE(HasFailure());
  const std::string listing = mdirListing(sourceImage, kEfiOffset);
  ASSERT_NE(listing.find("äpfel.txt"), std::string::npos) << listing;
  ASSERT_NE(listing.find("Äpfel.txt"), std::string::npos) << listing;
  ASSERT_NE(listing.find(" an-orphan-part-stands-befo\n"), std::string::npos) << listing;
  const vctest::Window sourceEfi{kEfiOffset, 300 * kMiB, "msdos"};
  ASSERT_NE(vctest::fsckProblems(sourceImage, sourceEfi, machine.path("check")), "") << "fsck.fat sees no orphan";

  const std::string source = machine.attach(sourceImage, true, "Source");
  const std::string targetImage = machine.makeImage("target.img", disk.bytes);
  const std::string target = machine.attach(targetImage, true, "Target");
  ASSERT_EQ(cloneByEngine(source, target), 100);

  vctest::Window copied = vctest::partitionsOf(machine, target)[1];
  copied.kind = "msdos";
  EXPECT_EQ(mdirListing(targetImage, copied.offset), listing);
  const auto tree = sleuthkitTree(sourceImage, kEfiOffset);
  EXPECT_GT(tree.size(), 12u);
  EXPECT_EQ(sleuthkitTree(targetImage, copied.offset), tree);
  const std::string sourceHead = vctest::readRange(sourceImage, kEfiOffset, kSlotsSearched);
  const std::string targetHead = vctest::readRange(targetImage, copied.offset, kSlotsSearched);
  for (size_t at : odd)  // a long-name slot: its units, order and checksum
    EXPECT_NE(targetHead.find(sourceHead.substr(at / 32 * 32, 32)), std::string::npos) << "the slot at " << at;
  EXPECT_EQ(targetHead.find(sourceHead.substr(orphanAt, 32)), std::string::npos) << "the orphan went over";
  EXPECT_EQ(vctest::fsckProblems(targetImage, copied, machine.path("check")), "");
}

// A source EFI volume of 300 MiB with 4 KiB clusters, whose files need
// exactly the clusters of 512 bytes that the disk tool's EFI volume offers
// (counted by mtools on one the disk tool made), then one cluster more,
// then a folder whose chain leaves the volume, then volumes that claim
// more sectors than their partition holds, with a file past its end or
// all inside it (fsck.fat cannot read the volume's last sector either
// way). The disk tool's summary of the unmounted volume gives no use. The
// first is cloned and leaves no cluster free, though its own clusters hold
// more bytes than the target has; the others are refused before the disk
// tool runs, the target as it was, byte for byte.
TEST_F(EngineClone, TheEfiFilesAreMeasuredFromTheirFatBeforeTheDiskToolRuns) {
  using vctest::LayoutDisk;
  const std::string sourceImage = machine.makeImage("source.img", 0);
  const LayoutDisk disk = vctest::makeLayoutDisk(sourceImage, LayoutDisk::Kind::LargeEfi);
  must({"mkfs.fat", "-F", "32", "-S", "512", "-s", "8", "-n", "EFI", "--offset", "40", sourceImage, "307200"});
  const std::string fitsImage = machine.makeImage("fits.img", disk.bytes);
  const std::string refusedImage = machine.makeImage("refused.img", disk.bytes);
  const std::string fits = machine.attach(fitsImage, true, "Fits"), refused = machine.attach(refusedImage, true, "Refused");
  ASSERT_TRUE(machine.run("diskutil", {"partitionDisk", fits, "GPT", "FAT32", "DATA", "R"}).ok());
  const uint64_t offered = freeClusters(fitsImage, kEfiOffset);
  ASSERT_LT(offered, 409600u);

  // The root (its name, SMALL, BIG.BIN) keeps its one cluster; SMALL's 42
  // entries take 3 clusters, its 40 files one each; BIG.BIN the rest.
  const std::string efi = sourceImage + "@@" + std::to_string(kEfiOffset), file = machine.path("file");
  vctest::FileSet files;
  for (int i = 0; i < 40; ++i) files["SMALL/F" + std::to_string(10 + i) + ".BIN"] = vctest::pattern(100, i);
  files["BIG.BIN"] = vctest::pattern((offered - 43) * 512, 99);
  must({"mmd", "-i", efi, "::SMALL"});
  for (const auto& [name, bytes] : files) {
    vctest::writeFile(file, bytes);
    must({"mcopy", "-i", efi, file, "::" + name});
  }
  const std::string source = machine.attach(sourceImage, true, "Source");
  {
    DeviceModule device;
    device.GetAllDiskInfoResume();
    const auto listed = device.GetPartitionsById(source);
    ASSERT_TRUE(listed && !listed->empty());
    EXPECT_EQ(listed->front().partitionUsedSize, 0u) << "the disk tool's summary gives a use";
  }

  ASSERT_EQ(cloneByEngine(source, fits), 100);
  vctest::Window copied = vctest::partitionsOf(machine, fits)[1];
  copied.kind = "msdos";
  EXPECT_EQ(freeClusters(fitsImage, copied.offset), 0u);
  EXPECT_EQ(vctest::fsckProblems(fitsImage, copied, machine.path("check")), "");
  EXPECT_EQ(vctest::differingFiles(fitsImage, copied, files, machine.path("check")), std::vector<std::string>{});

  const std::string before = sha256(refusedImage);
  auto expectRefused = [&](CloneOperation::Failure code) {
    machine.clearCalls();
    EXPECT_EQ(cloneByEngine(source, refused), static_cast<int32_t>(code));
    EXPECT_EQ(sha256(refusedImage), before) << "the target was written";
    for (const auto& call : machine.calls()) EXPECT_EQ(call.dump().find("partitionDisk"), std::string::npos) << call;
  };
  vctest::writeFile(file, "1");
  must({"mcopy", "-i", efi, file, "::ONE.BIN"});
  expectRefused(CloneOperation::kEfiFilesTooLarge);
  // SMALL, the root's first entry, at cluster 0x0FFFFFF0.
  const size_t small = findOnce(sourceImage, std::string("SMALL      \x10", 12));
  vctest::patchFile(sourceImage, kEfiOffset + small + 20, "\xFF\x0F");
  vctest::patchFile(sourceImage, kEfiOffset + small + 26, "\xF0\xFF");
  expectRefused(CloneOperation::kEfiVolumeDamaged);

  // 360 MiB over the partition of 300 and the NTFS one after it. mtools
  // puts a file where the free-cluster hint (FSInfo, sector 1, byte 492)
  // points: cluster 89,000 is some 348 MiB in, past the NTFS partition too.
  const uint64_t partitionBytes = 300 * kMiB;
  const std::string past = "past the partition's end\n";
  for (const bool filePast : {false, true}) {  // that file last: the next mkfs.fat would leave it behind
    SCOPED_TRACE(filePast ? "a file past the partition's end" : "every file inside the partition");
    must({"mkfs.fat", "-F", "32", "-S", "512", "-s", "8", "-n", "EFI", "--offset", "40", sourceImage, "368640"});
    if (filePast) vctest::patchFile(sourceImage, kEfiOffset + 512 + 492, std::string("\xA8\x5B\x01\x00", 4));
    vctest::writeFile(file, past);
    must({"mcopy", "-i", efi, file, "::PAST.TXT"});
    const std::string beyond = vctest::readRange(sourceImage, kEfiOffset + partitionBytes, 60 * kMiB);
    EXPECT_EQ(beyond.find(past) != std::string::npos, filePast);
    EXPECT_NE(vctest::fsckProblems(sourceImage, {kEfiOffset, partitionBytes, "msdos"}, machine.path("check")), "");
    expectRefused(CloneOperation::kEfiVolumePastPartition);
  }
}

// The first cluster of the FAT folder at `path` of the volume at `offset`, as mshowfat shows it.
uint32_t firstCluster(const std::string& image, uint64_t offset, const std::string& path) {
  const std::string shown = tool({"mshowfat", "-i", image + "@@" + std::to_string(offset), "::" + path}).out;
  const size_t at = shown.find('<');
  return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(shown.substr(at + 1)));
}

EngineClone::EfiDisks EngineClone::efiDisks() {
  EfiDisks d;
  d.sourceImage = machine.makeImage("source.img", 0);
  const vctest::LayoutDisk disk = vctest::makeLayoutDisk(d.sourceImage, vctest::LayoutDisk::Kind::LargeEfi);
  d.targetImage = machine.makeImage("target.img", disk.bytes);
  d.source = machine.attach(d.sourceImage, true, "Source");
  d.target = machine.attach(d.targetImage, true, "Target");
  EXPECT_FALSE(d.source.empty() || d.target.empty());
  return d;
}

std::string EngineClone::expectRefusedByTask(const EfiDisks& d, int32_t code, const std::string& named) {
  const std::string sourceBefore = sha256(d.sourceImage), targetBefore = sha256(d.targetImage);
  machine.clearCalls();
  vctest::DailyLogFile log;
  std::string reason;
  EXPECT_EQ(cloneByTask(d.source, d.target, &reason), code);
  EXPECT_EQ(reason, named);
  EXPECT_EQ(sha256(d.targetImage), targetBefore) << "the target was written";
  EXPECT_EQ(sha256(d.sourceImage), sourceBefore) << "the source was written";
  for (const auto& call : machine.calls()) EXPECT_EQ(call.dump().find("partitionDisk"), std::string::npos) << call;
  return log.text();
}

// An EFI folder longer than FAT allows (65,536 entries, 2 MiB), which
// fsck.fat calls clean and reads without error: a folder of 70,000 entries,
// then a top folder whose chain runs to 513 clusters of 4 KiB. The clone
// refuses each before the disk tool runs, the target and the source as
// they were, and names the folder by its path as readers show it, for the
// failure screen's words: no read error.
TEST_F(EngineClone, AnEfiFolderLongerThanFatAllowsIsRefusedByItsPath) {
  const EfiDisks disks = efiDisks();
  ASSERT_FALSE(HasFailure());
  const std::string& sourceImage = disks.sourceImage;
  const std::string efi = sourceImage + "@@" + std::to_string(kEfiOffset), file = machine.path("file");
  const Window sourceEfi{kEfiOffset, 300 * kMiB, "msdos"};
  auto fresh = [&] {
    must({"mkfs.fat", "-F", "32", "-S", "512", "-s", "8", "-n", "EFI", "--offset", "40", sourceImage, "307200"});
    must({"mmd", "-i", efi, "::EFI", "::EFI/Schriften für Ü"});
    vctest::writeFile(file, "boot\n");
    must({"mcopy", "-i", efi, file, "::EFI/boot.efi"});
  };
  auto expectRefused = [&](const std::string& folder) {
    ASSERT_EQ(vctest::fsckProblems(sourceImage, sourceEfi, machine.path("check")), "");
    expectRefusedByTask(disks, static_cast<int32_t>(CloneOperation::kEfiFolderTooLong), folder);
  };

  fresh();
  {
    SCOPED_TRACE("a folder of 70,000 entries");
    constexpr size_t kEntries = 70000;
    const uint32_t first = firstCluster(sourceImage, kEfiOffset, "EFI/Schriften für Ü");
    ASSERT_GE(first, 2u);
    const vctest::FatFolderChain chain =
        vctest::lengthenFatFolder(sourceImage, kEfiOffset, first, uint32_t((kEntries * 32 + 4095) / 4096));
    std::string slots = vctest::readRange(sourceImage, chain.offsets.front(), 64);  // "." and ".."
    for (size_t i = 2; i < kEntries; ++i) {
      std::string slot(32, '\0');
      for (size_t n = i, at = 8; at-- > 0; n /= 26) slot[at] = char('A' + n % 26);
      slot.replace(8, 3, "BIN");
      slot[11] = 0x20;  // an empty file
      slots += slot;
    }
    vctest::writeFatFolder(sourceImage, chain, slots);
    expectRefused("/EFI/Schriften für Ü");
  }
  fresh();
  {
    SCOPED_TRACE("a top folder of 513 clusters");
    const vctest::FatFolderChain chain = vctest::lengthenFatFolder(sourceImage, kEfiOffset, 0, 513);
    // Its entries, then clusters of nothing: the end of the folder.
    const std::string entries = vctest::readRange(sourceImage, chain.offsets.front(), chain.clusterBytes);
    vctest::writeFatFolder(sourceImage, chain, entries + std::string(512 * chain.clusterBytes, '\0'));
    expectRefused("/");
  }
}

// An EFI volume that reads without error yet cannot be copied file by file:
// a file whose chain meets a free cluster (also as its last or only
// cluster, which no read of the file's bytes reaches), a volume that claims more sectors
// than its partition holds (as mkfs.fat leaves one made for a larger
// partition). The clone refuses each before the disk tool runs, the target
// and the source as they were, each by its own code, not as a read error;
// the log says what was found, and the failure names the file by its path
// for the failure screen's words.
TEST_F(EngineClone, AnEfiVolumeThatReadsButCannotBeCopiedIsRefusedAsWhatItIs) {
  const EfiDisks disks = efiDisks();
  ASSERT_FALSE(HasFailure());
  const std::string& sourceImage = disks.sourceImage;
  const std::string efi = sourceImage + "@@" + std::to_string(kEfiOffset), file = machine.path("file");
  auto fresh = [&](const std::string& kib) {
    must({"mkfs.fat", "-F", "32", "-S", "512", "-s", "8", "-n", "EFI", "--offset", "40", sourceImage, kib});
    must({"mmd", "-i", efi, "::EFI", "::EFI/BOOT", "::EFI/Sub dir"});
    vctest::writeFile(file, vctest::pattern(3 * 4096, 5));
    must({"mcopy", "-i", efi, file, "::EFI/BOOT/BOOTX64.EFI"});
    vctest::writeFile(file, "deep\n");
    must({"mcopy", "-i", efi, file, "::EFI/Sub dir/deep.txt"});
  };
  auto expectRefused = [&](CloneOperation::Failure code, const std::string& named, const std::string& logged) {
    const std::string log = expectRefusedByTask(disks, static_cast<int32_t>(code), named);
    EXPECT_NE(log.find("the EFI system partition cannot be copied: " + logged), std::string::npos) << log;
  };

  // A cluster of a file's chain (its first, or its last, or its only one)
  // whose FAT entry reads free; fsck.fat -n says "Contains a free cluster".
  struct Free {
    const char* what;
    const char* file;
    uint32_t cluster;  // of the file's chain, from its first; mcopy writes it in one run
  };
  for (const Free& c : {Free{"a file's chain that meets a free cluster", "EFI/BOOT/BOOTX64.EFI", 0},
                        Free{"the last of a file's clusters reads free", "EFI/BOOT/BOOTX64.EFI", 2},
                        Free{"the one cluster of a file reads free", "EFI/Sub dir/deep.txt", 0}}) {
    SCOPED_TRACE(c.what);
    fresh("307200");
    const std::string boot = vctest::readRange(sourceImage, kEfiOffset, 512);
    const uint64_t reserved = uint8_t(boot[14]) | uint8_t(boot[15]) << 8;
    const uint32_t first = firstCluster(sourceImage, kEfiOffset, c.file);
    ASSERT_GE(first, 2u);
    const uint64_t cluster = first + c.cluster;
    if (c.cluster) {
      const std::string shown = tool({"mshowfat", "-i", efi, std::string("::") + c.file}).out;
      ASSERT_NE(shown.find("-" + std::to_string(cluster) + ">"), std::string::npos) << shown;
    }
    vctest::patchFile(sourceImage, kEfiOffset + reserved * kSector + 4 * cluster, std::string(4, '\0'));
    const std::string path = std::string("/") + c.file;
    expectRefused(CloneOperation::kEfiVolumeDamaged, path,
                  "the chain of the file " + path + " is broken at cluster " + std::to_string(cluster));
  }
  fresh("368640");  // last: it reaches into the next partition
  {
    SCOPED_TRACE("a volume of 360 MiB in a partition of 300");
    ASSERT_NE(vctest::fsckProblems(sourceImage, {kEfiOffset, 300 * kMiB, "msdos"}, machine.path("check")), "");
    const std::string boot = vctest::readRange(sourceImage, kEfiOffset, 512);
    const uint64_t sectors = uint8_t(boot[32]) | uint8_t(boot[33]) << 8 | uint8_t(boot[34]) << 16 |
                             uint64_t(uint8_t(boot[35])) << 24;
    expectRefused(CloneOperation::kEfiVolumePastPartition, "",
                  "the volume claims " + std::to_string(sectors * kSector) + " bytes, its partition holds " +
                      std::to_string(300 * kMiB));
  }
}

// The machine's device nodes, but the partition `cut` ends `length` bytes in:
// reads from there on fail, as a medium's bad sectors do.
class CutNodes : public vc::DeviceNodes {
 public:
  CutNodes(std::string cut, uint64_t length) : cut_(std::move(cut)), length_(length) {}
  std::optional<vc::DeviceWindow> resolve(std::string_view devicePath) const override {
    std::optional<vc::DeviceWindow> w = vc::DeviceNodes::shared().resolve(devicePath);
    if (w && w->identifier == cut_) w->length = std::min(w->length, length_);
    return w;
  }

 private:
  std::string cut_;
  uint64_t length_;
};

// Reads of the source's EFI volume that fail 6 MiB into a file of 12 MiB,
// after the plan read its folders and FAT whole and a file and 4 MiB of this
// one went over: the clone fails as a read error (whose screen says "Data
// read error"), its log naming the read of the source and the file.
TEST_F(EngineClone, AnEfiReadThatFailsDuringTheFileCopyIsAReadError) {
  const EfiDisks disks = efiDisks();
  ASSERT_FALSE(HasFailure());
  const std::string& sourceImage = disks.sourceImage;
  const std::string efi = sourceImage + "@@" + std::to_string(kEfiOffset), file = machine.path("file");
  must({"mkfs.fat", "-F", "32", "-S", "512", "-s", "8", "-n", "EFI", "--offset", "40", sourceImage, "307200"});
  must({"mmd", "-i", efi, "::EFI", "::EFI/BOOT"});
  vctest::writeFile(file, vctest::pattern(3 * 4096, 5));
  must({"mcopy", "-i", efi, file, "::EFI/BOOT/BOOTX64.EFI"});
  vctest::writeFile(file, vctest::pattern(12 * kMiB, 6));
  must({"mcopy", "-i", efi, file, "::EFI/BOOT/GRUBX64.EFI"});
  const std::string boot = vctest::readRange(sourceImage, kEfiOffset, 512);
  const uint64_t reserved = uint8_t(boot[14]) | uint8_t(boot[15]) << 8;
  const uint64_t fatSectors = uint8_t(boot[36]) | uint8_t(boot[37]) << 8 | uint8_t(boot[38]) << 16;
  const uint64_t dataStart = (reserved + uint8_t(boot[16]) * fatSectors) * kSector;
  const uint32_t first = firstCluster(sourceImage, kEfiOffset, "EFI/BOOT/GRUBX64.EFI");
  ASSERT_GE(first, 2u);
  const uint64_t failsFrom = dataStart + (first - 2) * 4096ull + 6 * kMiB;
  const CutNodes nodes(disks.source + "s1", failsFrom);

  vctest::DailyLogFile log;
  std::string reason;
  EXPECT_EQ(cloneByTask(disks.source, disks.target, &reason, &nodes), static_cast<int32_t>(CloneOperation::kReadError));
  EXPECT_EQ(reason, "");
  const std::string logged = log.text();
  const size_t said = logged.find("the files of the EFI system partition could not be copied: a read of the source's EFI volume (");
  ASSERT_NE(said, std::string::npos) << logged;
  EXPECT_NE(logged.find(", in the file /EFI/BOOT/GRUBX64.EFI) failed", said), std::string::npos) << logged;
  EXPECT_EQ(logged.find("did not take"), std::string::npos) << logged;
}

}  // namespace
