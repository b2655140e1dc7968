/*
 * Builds a disk image with four partitions out of command-line tools and reads cloned disks back
 * with the same kind of tools. A source starts in makeSource, which fills a template under a file
 * lock through buildSource, copies it into the machine's images and attaches it. For checking,
 * partitionsOf yields byte windows into an image, and fsckProblems and differingFiles take such a
 * window and choose their tools by its kind. Both report through return values, whereas the
 * building steps record gtest failures, which makeSource consults before it marks the template as
 * finished.
 */
#include "CloneFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/CDiskIOHandle.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "nlohmann/json.hpp"

namespace vctest {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error; the template key check
// and the mcopy read-back both build on that.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A failed ASSERT leaves only this function, so the caller runs on with its next step. The failure
// stays recorded in the running test, where HasFailure finds it.
void mustTool(const std::vector<std::string>& argv) {
  const auto r = tool(argv);
  ASSERT_TRUE(r.ok()) << argv.front() << ": " << r.err << r.out;
}

// Copies `length` bytes at `from` of `src` to `to` of `dst`: holes of the
// source and runs of zeros become holes (or zeros) in the target.
void copyBytes(const std::string& src, uint64_t from, const std::string& dst, uint64_t to, uint64_t length) {
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(dst.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  std::vector<char> buf(1 << 20), zeros(1 << 20, 0);
  auto clear = [&](uint64_t at, uint64_t n) {
    // fallocate rejects a length of zero, hence the early return. KEEP_SIZE means that punching
    // past the end does not lengthen the file, and a file system without hole punching gets real
    // zeros from the loop below.
    if (n == 0 || ::fallocate(out, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                              static_cast<off_t>(n)) == 0) {
      return;
    }
    for (uint64_t done = 0; done < n;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(zeros.size(), n - done));
      ASSERT_EQ(::pwrite(out, zeros.data(), piece, static_cast<off_t>(at + done)), static_cast<ssize_t>(piece));
      done += piece;
    }
  };
  for (uint64_t done = 0; done < length;) {
    // Skip to the next data of the source; what lies before it reads as zeros.
    const off_t data = ::lseek(in, static_cast<off_t>(from + done), SEEK_DATA);
    // lseek fails with ENXIO when no data follows, so a negative result makes the rest of the
    // range a hole. Data may also begin beyond the range, which the minimum cuts off at its end.
    const uint64_t next = data < 0 ? from + length : std::min<uint64_t>(static_cast<uint64_t>(data), from + length);
    // With from 0, done 0 and the first data at 1 MiB, this clears 1 MiB of the target and moves
    // done to 1 MiB. Clearing matters when the target already holds other bytes there.
    clear(to + done, next - from - done);
    done = next - from;
    if (done >= length) break;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), length - done));
    // A short read counts as a failure, so data that is being copied must not break off inside the
    // requested range.
    ASSERT_EQ(::pread(in, buf.data(), n, static_cast<off_t>(from + done)), static_cast<ssize_t>(n));
    if (std::memcmp(buf.data(), zeros.data(), n) != 0) {
      ASSERT_EQ(::pwrite(out, buf.data(), n, static_cast<off_t>(to + done)), static_cast<ssize_t>(n));
    } else {
      clear(to + done, n);
    }
    done += n;
  }
  ::close(in);
  ::close(out);
}

// mtools takes the volume's place as a byte offset after "@@": a volume at sector 40 is
// "image@@20480".
std::string mtoolsSpec(const std::string& image, uint64_t offset) { return image + "@@" + std::to_string(offset); }

void addFatFiles(const std::string& image, uint64_t offset, const FileSet& files, const std::string& scratch) {
  for (const auto& [name, bytes] : files) {
    const std::string local = scratch + "/file";
    spill(local, bytes);
    if (const auto slash = name.rfind('/'); slash != std::string::npos) {
      // Only the folder directly holding the file is made, so "sub/deep.txt" gives "::sub"; a
      // deeper path needs its upper folders to exist. The result is ignored because a folder that
      // is truly absent makes the mcopy below fail.
      tool({"mmd", "-i", mtoolsSpec(image, offset), "::" + name.substr(0, slash)});  // may exist already
    }
    mustTool({"mcopy", "-o", "-i", mtoolsSpec(image, offset), local, "::" + name});
  }
}

// Sleuthkit's inode of every file of the exFAT volume, by path.
std::map<std::string, std::string> exfatInodes(const std::string& image, uint64_t offsetSectors) {
  std::map<std::string, std::string> inodes;
  const auto r = tool({"fls", "-r", "-p", "-o", std::to_string(offsetSectors), image});
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // "r/r 1234:\tFolder/inner.bin"
    if (line.rfind("r/r ", 0) != 0) continue;
    const auto colon = line.find(':');
    const auto tab = line.find('\t');
    if (colon == std::string::npos || tab == std::string::npos) continue;
    // In the sample line the colon is at index 8, so four characters from index 4 give "1234", and
    // the path starts after the tab.
    inodes[line.substr(tab + 1)] = line.substr(4, colon - 4);
  }
  return inodes;
}

}  // namespace

// The first element is the program and must exist, as at(0) throws on an empty list. A failing
// tool raises no test failure here; the caller has to look at the result.
vc::ProcessResult tool(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "LC_ALL=C.UTF-8"};
  spec.timeout = std::chrono::minutes(2);
  return vc::ProcessRunner::shared().run(spec);
}

// The standard fixes the output of mt19937 for a seed, so a later process regenerates exactly the
// bytes that an earlier one stored in the template.
std::string pattern(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// A relative image path is resolved against the machine's folder. An unknown disk gives an empty
// string.
std::string imageOf(const MacsimMachine& machine, const std::string& disk) {
  const auto m = machine.machine();
  for (const auto& d : m["disks"]) {
    if (d.value("id", "") != disk) continue;
    const std::string image = d.value("image", "");
    return image.rfind('/', 0) == 0 ? image : machine.path(image);
  }
  return {};
}

std::map<int, Window> partitionsOf(const MacsimMachine& machine, const std::string& disk) {
  // This must come before machine() is read below, or the partitions could be those from before a
  // clone wrote the disk.
  machine.run("diskutil", {"list", disk});  // the machine reads the disk's bytes again
  std::map<int, Window> out;
  const auto m = machine.machine();
  for (const auto& d : m["disks"]) {
    if (d.value("id", "") != disk) continue;
    for (const auto& p : d["partitions"]) {
      Window w{p.value("offset", uint64_t{0}), p.value("size", uint64_t{0}), ""};
      if (p.contains("volume") && p["volume"].is_object()) w.kind = p["volume"].value("kind", "");
      out[p.value("index", 0)] = w;
    }
  }
  return out;
}

void extract(const std::string& image, const Window& window, const std::string& to) {
  // Starting without the old file keeps a longer earlier extract from leaving bytes behind.
  fs::remove(to);
  copyBytes(image, window.offset, to, 0, window.size);
  // A hole at the end of the window writes nothing and leaves the file short, so its full size is
  // set here.
  fs::resize_file(to, window.size);
}

// The files of the source's volumes (the same bytes every time).
Source sourceFiles() {
  Source source;
  source.fat = {{"Read Me.txt", "Files of a source disk.\n"}, {"big.bin", pattern(3 << 20, 1)},
                {"sub/deep.txt", "deep in a folder\n"}};
  source.exfat = {{"photo1.jpg", pattern(2 << 20, 2)}, {"notes.txt", "exFAT notes\n"},
                  {"Folder/inner.bin", pattern(1 << 20, 3)}};
  source.ntfs = {{"report.bin", pattern(4 << 20, 4)}, {"small.txt", "NTFS small file\n"}};
  return source;
}

// Writes the source disk into `image` (a new file).
void buildSource(const std::string& image, const std::string& scratch, const Source& source) {
  fs::create_directories(scratch);
  mustTool({"truncate", "-s", std::to_string(kSourceBytes), image});
  // EFI at sector 40 as the disk tool makes it, then FAT32, exFAT (the
  // converter needs 200 MiB) and NTFS, 4 KiB aligned.
  mustTool({"sgdisk", "-a", "8", "-n", "1:40:+200M", "-t", "1:EF00", "-c", "1:EFI System Partition", "-n", "2:0:+64M",
            "-t", "2:0700", "-n", "3:0:+208M", "-t", "3:0700", "-n", "4:0:+64M", "-t", "4:0700", image});
  std::map<int, Window> parts;
  const auto table = tool({"sfdisk", "--json", image});
  const auto json = nlohmann::json::parse(table.out, nullptr, false);
  for (const auto& p : json["partitiontable"]["partitions"]) {
    const std::string node = p.value("node", "");
    // The slot is the last character of the node name, which works for single-digit numbers only.
    // sfdisk gives sectors, and Window holds bytes.
    parts[node.back() - '0'] = {p.value("start", uint64_t{0}) * 512, p.value("size", uint64_t{0}) * 512, ""};
  }
  auto fatVolume = [&](const std::string& name, const std::string& label, const Window& w, const FileSet& files) {
    const std::string volume = scratch + "/" + name;
    // The size argument counts blocks of 1024 bytes, so a 64 MiB partition passes 65536.
    mustTool({"mkfs.fat", "-F", "32", "-S", "512", "-n", label, "-C", volume, std::to_string(w.size / 1024)});
    addFatFiles(volume, 0, files, scratch);
    return volume;
  };
  const std::string efi = fatVolume("efi.img", "EFI", parts[1], {{"EFI/note.txt", "boot files\n"}});
  copyBytes(efi, 0, image, parts[1].offset, parts[1].size);

  copyBytes(fatVolume("fat.img", "WINDATA", parts[2], source.fat), 0, image, parts[2].offset, parts[2].size);

  // exFAT with files: a FAT32 volume filled by mtools, converted in place.
  const std::string exfat = fatVolume("exfat.img", "PHOTOS", parts[3], source.exfat);
  {
    // Reader and writer work on the same file, since the conversion is in place. Both objects end
    // with this block, before fsck.exfat and exfatlabel open that file.
    CDiskIO read(exfat, nullptr), write(exfat, nullptr);
    EXPECT_TRUE(write.OpenForWrite());
    CDiskIOHandle from(&read), into(&write);
    CCallBackOperate bridge(nullptr, 99);
    EXPECT_EQ(Fat2ExFatConverter::Convert(&from, &into, 0, parts[3].size / 512, &bridge), 0);
  }
  const auto check = tool({"fsck.exfat", "-n", exfat});
  EXPECT_TRUE(check.ok()) << check.out << check.err;
  mustTool({"exfatlabel", exfat, "Photos 2024"});
  copyBytes(exfat, 0, image, parts[3].offset, parts[3].size);

  const std::string ntfs = scratch + "/ntfs.img";
  mustTool({"truncate", "-s", std::to_string(parts[4].size), ntfs});
  // The volume is made in a file of its own, where mkntfs cannot find out where the partition
  // starts; -p supplies that sector for the boot sector.
  mustTool({"mkntfs", "-F", "-Q", "-s", "512", "-p", std::to_string(parts[4].offset / 512), "-H", "255", "-S", "63",
            "-L", "Windows Data", ntfs});
  for (const auto& [name, bytes] : source.ntfs) {
    spill(scratch + "/file", bytes);
    mustTool({"ntfscp", "-f", ntfs, scratch + "/file", name});
  }
  copyBytes(ntfs, 0, image, parts[4].offset, parts[4].size);
  fs::remove_all(scratch);
}

// Building the disk takes seconds: it is made once per change of this
// fixture (kTemplateKey), under a lock shared by concurrent test processes,
// and copied for every test.
Source makeSource(const MacsimMachine& machine) {
  // A change to sourceFiles or buildSource needs a new key. Otherwise the old template is reused
  // while the returned Source describes the new files, and the comparisons fail.
  static constexpr char kTemplateKey[] = "clone-source-1";
  const std::string base = std::string(VC_BIN_DIR) + "/../clone-source-template";
  // The lock file stands beside the template folder, not in it, because a rebuild deletes that
  // folder while the lock is held.
  const int lockFd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
  Source source = sourceFiles();
  // A missing key file reads as empty and so forces a rebuild, which covers both the first run and
  // a build that stopped midway.
  if (slurp(base + "/key") != kTemplateKey) {
    fs::remove_all(base);
    fs::create_directories(base);
    buildSource(base + "/source.img", base + "/scratch", source);
    // The key is written last and only when the running test has no failure so far, so a
    // half-built disk is made anew next time.
    if (!::testing::Test::HasFailure()) spill(base + "/key", kTemplateKey);
  }
  const std::string image = machine.path("images/source.img");
  // The copy is made under the lock, so that no other process can delete or rebuild the template
  // meanwhile. Closing the descriptor then releases the lock.
  const auto copied = tool({"cp", "--sparse=always", base + "/source.img", image});
  if (lockFd >= 0) ::close(lockFd);
  EXPECT_TRUE(copied.ok()) << copied.err;
  source.disk = machine.attach(image, true, "Source Disk");
  EXPECT_FALSE(source.disk.empty());
  return source;
}

std::string sgdiskProblems(const std::string& image) {
  const auto r = tool({"sgdisk", "-v", image});
  // Success takes both a zero exit status and the tool's own "No problems found" line.
  return r.ok() && r.out.find("No problems found") != std::string::npos ? std::string() : r.out + r.err;
}

namespace {

// fsck.fat -n exits 0 on faults it would leave alone (a long-name part
// out of its sequence, a wrong checksum), naming them: any line besides its
// banner and its summary ("<file>: N files, ...") is a problem.
bool fatCheckSaysMore(const std::string& out, const std::string& volume) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // The summary line is recognised by the path given to fsck.fat, so the volume argument must be
    // the very same string.
    if (!line.empty() && line.rfind("fsck.fat ", 0) != 0 && line.rfind(volume + ": ", 0) != 0) return true;
  }
  return false;
}

}  // namespace

std::string fsckProblems(const std::string& image, const Window& window, const std::string& scratch) {
  fs::create_directories(scratch);
  const std::string volume = scratch + "/fsck.img";
  // The checkers get a file that begins with the volume. It is a copy, so the cloned image itself
  // stays untouched.
  extract(image, window, volume);
  vc::ProcessResult r;
  if (window.kind == "msdos") r = tool({"fsck.fat", "-n", volume});
  else if (window.kind == "exfat") r = tool({"fsck.exfat", "-n", volume});
  else if (window.kind == "ntfs") r = tool({"ntfsfix", "-n", volume});
  else return "no file system the checks know: '" + window.kind + "'";
  fs::remove(volume);
  // Only the FAT check has its text examined; for exFAT and NTFS the exit status decides.
  const bool clean = r.ok() && !(window.kind == "msdos" && fatCheckSaysMore(r.out + r.err, volume));
  return clean ? std::string() : r.out + r.err;
}

// Only the names in the expected set are looked up, so additional files on the volume are not
// reported.
std::vector<std::string> differingFiles(const std::string& image, const Window& window, const FileSet& expected,
                                        const std::string& scratch) {
  std::vector<std::string> bad;
  fs::create_directories(scratch);
  const std::string volume = scratch + "/volume.img";
  // ntfscat gets a file that starts with the volume, whereas mtools and sleuthkit read in place,
  // at an offset in bytes and in sectors respectively.
  if (window.kind == "ntfs") extract(image, window, volume);
  const auto inodes = window.kind == "exfat" ? exfatInodes(image, window.offset / 512) : std::map<std::string, std::string>{};
  for (const auto& [name, bytes] : expected) {
    std::string seen;
    if (window.kind == "msdos") {
      const std::string local = scratch + "/read";
      // Without this, a failed mcopy would leave the previous file's bytes to be compared under
      // this name.
      fs::remove(local);
      tool({"mcopy", "-n", "-i", mtoolsSpec(image, window.offset), "::" + name, local});
      seen = slurp(local);
    } else if (window.kind == "exfat") {
      const auto it = inodes.find(name);
      if (it != inodes.end()) seen = tool({"icat", "-o", std::to_string(window.offset / 512), image, it->second}).out;
    } else if (window.kind == "ntfs") {
      seen = tool({"ntfscat", volume, name}).out;
    }
    if (seen != bytes) bad.push_back(name);
  }
  fs::remove(volume);
  return bad;
}

}  // namespace vctest
