/*
 * Builds FAT32 images with mkfs.fat and mtools, runs the converter on them in process, and reads
 * the outcome back with fsck and sleuthkit, so the verdict comes from tools other than the
 * converter. Every external command goes through run(); mustRun() adds a test failure when one
 * does not succeed. convertInPlace() gives the converter two FaultyDisk handles on one image, and
 * the caller arms the write handle beforehand to fail, stop, tear or cut at a chosen write. The
 * image file is the only state these steps share, so checks belong after the conversion has
 * returned.
 */
#include "FatFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "support/TempDir.h"

namespace f2e {

namespace {

// Dynamic initialization sets the variable before main() runs a test. The function-local static
// keeps the directory until the process exits.
const bool kHome = [] {
  static vctest::TempDir home;
  setenv("VOLCRAFT_HOME", home.path().c_str(), 1);
  return true;
}();

}  // namespace

vc::ProcessResult run(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  // mtools: no geometry checks, and the OEM code page of the volumes is 437.
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=0", "TZ=UTC", "LC_ALL=C.UTF-8"};
  spec.timeout = std::chrono::seconds(300);
  return vc::ProcessRunner::shared().run(spec);
}

// A failed command is recorded with EXPECT, which does not end the test: the caller still gets
// whatever was printed and has to cope with partial output.
std::string mustRun(const std::vector<std::string>& argv) {
  const auto result = run(argv);
  std::string line;
  for (const auto& a : argv) line += a + " ";
  EXPECT_TRUE(result.ok()) << line << "\n" << result.out << result.err;
  return result.out;
}

void makeFat32(const std::string& image, const FatOptions& opt) {
  // At offset 0 the image is made anew as a sparse file. With an offset the file must already
  // exist, and what lies before the volume is kept.
  if (opt.offsetSectors == 0) {
    ::unlink(image.c_str());
    const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(opt.bytes)), 0);
    ::close(fd);
  }
  std::vector<std::string> argv = {"mkfs.fat", "-F", "32", "-S", std::to_string(opt.sectorSize)};
  // A zero or empty option is not passed on, which leaves the choice to mkfs.fat.
  if (opt.clusterSectors) argv.insert(argv.end(), {"-s", std::to_string(opt.clusterSectors)});
  if (opt.reservedSectors) argv.insert(argv.end(), {"-R", std::to_string(opt.reservedSectors)});
  if (opt.fats) argv.insert(argv.end(), {"-f", std::to_string(opt.fats)});
  if (!opt.label.empty()) argv.insert(argv.end(), {"-n", opt.label});
  if (opt.offsetSectors) {
    // mkfs.fat counts its offset in its own sectors.
    argv.insert(argv.end(), {"--offset", std::to_string(opt.offsetSectors * 512 / opt.sectorSize)});
  }
  argv.push_back(image);
  // mkfs.fat takes the size in 1024-byte blocks, so 256 MiB is passed as 262144. Without it the
  // volume would run to the end of the image.
  if (opt.offsetSectors) argv.push_back(std::to_string(opt.bytes / 1024));
  mustRun(argv);
}

// mtools wants the offset in bytes: 2048 sectors become "@@1048576".
std::string Mtools::spec() const {
  return offset_ ? image_ + "@@" + std::to_string(offset_ * 512) : image_;
}

void Mtools::operator()(const std::string& command, std::vector<std::string> args) const {
  std::vector<std::string> argv = {command, "-i", spec()};
  argv.insert(argv.end(), args.begin(), args.end());
  mustRun(argv);
}

namespace {

std::string field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t end = text.find('\n', at);
  return text.substr(at + key.size(), end - at - key.size());
}

}  // namespace

// Joins two sleuthkit views by path: tsk_recover extracts the contents, fls lists names, times and
// sizes. Only the first `detailed` entries also get an istat run for their attributes, as that
// costs one process each; 0 skips it.
Seen readVolume(const std::string& image, uint64_t offsetSectors, size_t detailed) {
  Seen seen;
  const std::string off = std::to_string(offsetSectors);
  const std::string recovered = image + ".files";
  mustRun({"rm", "-rf", recovered});
  mustRun({"tsk_recover", "-e", "-o", off, image, recovered});
  std::istringstream list(mustRun({"fls", "-r", "-p", "-l", "-o", off, image}));
  std::string line;
  while (std::getline(list, line)) {
    std::vector<std::string> cols;
    std::istringstream split(line);
    for (std::string col; std::getline(split, col, '\t');) cols.push_back(col);
    // fls marks deleted entries with " * "; they must not count as files of the volume.
    if (cols.size() < 7 || line.find(" * ") != std::string::npos) continue;
    const std::string kind = cols[0].substr(0, 3);
    // "r/r 42:" gives the kind "r/r" and, from position 4 up to the colon, the inode "42".
    const std::string inode = cols[0].substr(4, cols[0].find(':') - 4);
    const std::string& name = cols[1];
    if (name.find("(Volume Label Entry)") != std::string::npos) {
      seen.label = name.substr(0, name.find(" (Volume Label Entry)"));
      while (!seen.label.empty() && seen.label.back() == ' ') seen.label.pop_back();
      continue;
    }
    // With -p the name is a full path, so the '$' test drops sleuthkit's own top-level entries and
    // whatever is listed beneath them.
    if ((kind != "r/r" && kind != "d/d") || name.empty() || name[0] == '$') continue;
    SeenFile f;
    f.kind = kind;
    // mtime, atime, crtime (ctime is the FAT-only column of nothing)
    f.times = cols[2] + " | " + cols[3] + " | " + cols[5];
    if (kind == "r/r") {
      f.size = cols[6];
      std::ifstream in(recovered + "/" + name, std::ios::binary);
      f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seen.files.size() < detailed) {
      const std::string stat = mustRun({"istat", "-o", off, image, inode});
      f.attributes = field(stat, "File Attributes: ");
    }
    seen.files[name] = f;
  }
  mustRun({"rm", "-rf", recovered});
  return seen;
}

// With an offset, everything from the volume's start is first copied to a file of its own, because
// fsck.fat is given no offset. -n keeps the check from changing the image.
bool fsckFat(const std::string& image, uint64_t offsetSectors, std::string* out) {
  std::string target = image;
  if (offsetSectors) {
    target = image + ".vol";
    mustRun({"dd", "if=" + image, "of=" + target, "bs=512", "skip=" + std::to_string(offsetSectors), "conv=sparse",
             "status=none"});
  }
  const auto result = run({"fsck.fat", "-n", target});
  if (offsetSectors) ::unlink(target.c_str());
  if (out) *out = result.out + result.err;
  return result.ok();
}

bool fsckExfat(const std::string& image, uint64_t offsetSectors, std::string* out) {
  std::string target = image;
  if (offsetSectors) {
    target = image + ".vol";
    mustRun({"dd", "if=" + image, "of=" + target, "bs=512", "skip=" + std::to_string(offsetSectors), "conv=sparse",
             "status=none"});
  }
  const auto result = run({"fsck.exfat", "-n", target});
  if (offsetSectors) ::unlink(target.c_str());
  if (out) *out = result.out + result.err;
  return result.ok();
}

std::string fileSystemName(const std::string& image, uint64_t offsetSectors) {
  const std::string boot = readBytes(image, offsetSectors * 512, 90);
  if (boot.compare(3, 8, "EXFAT   ") == 0) return "EXFAT";
  if (boot.size() >= 90 && boot.compare(82, 8, "FAT32   ") == 0) return "FAT32";
  return "?";
}

// Goes from the highest byte down: E8 03 with width 2 gives 0x03 << 8 | 0xE8 = 1000. Reading past
// the end throws, through at().
uint32_t le(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + size_t(i)));
  return v;
}

std::map<std::string, std::string> exfatTopFileEntries(const std::string& image) {
  const std::string boot = readBytes(image, 0, 512);
  // Both sizes are stored as shifts: 9 and 3 mean 512-byte sectors and clusters of 4096 bytes.
  const uint64_t sector = uint64_t{1} << uint8_t(boot.at(108)), cluster = sector << uint8_t(boot.at(109));
  std::string slots;
  // Follows the top folder's chain through the exFAT FAT. Values from 0xFFFFFFF7 up are the bad
  // and end marks; the 64-cluster limit ends the walk on a looping chain.
  for (uint32_t c = le(boot, 96, 4); c >= 2 && c < 0xFFFFFFF7 && slots.size() < 64 * cluster;
       c = le(readBytes(image, le(boot, 80, 4) * sector + 4 * uint64_t{c}, 4), 0, 4)) {
    slots += readBytes(image, le(boot, 88, 4) * sector + (c - 2) * cluster, cluster);
  }
  std::map<std::string, std::string> entries;
  for (size_t at = 0; at + 96 <= slots.size(); at += 32) {
    if (uint8_t(slots[at]) != 0x85) continue;
    std::string name;
    // The length is byte 3 of the stream entry, and the characters start 2 bytes into the name
    // entry after it (64 + 2 = 66). Just the low byte of each of the first 15 units is kept, so
    // names alike in those 15 share one key and the last wins.
    for (size_t unit = 0; unit < uint8_t(slots[at + 32 + 3]) && unit < 15; ++unit) name += slots[at + 66 + 2 * unit];
    entries[name] = slots.substr(at, 32);
  }
  return entries;
}

// Returns fewer bytes than asked at the end of the file, and an empty string if it cannot be
// opened.
std::string readBytes(const std::string& path, uint64_t offset, size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

void writeBytes(const std::string& path, uint64_t offset, const std::string& bytes) {
  // Opening with in and out neither creates nor truncates: the file must exist, and the bytes
  // around the patch stay.
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void copyImage(const std::string& from, const std::string& to) {
  mustRun({"cp", "--sparse=always", from, to});
}

std::string randomFile(const std::string& dir, const std::string& name, size_t bytes, uint32_t seed) {
  // The same seed gives the same bytes on each run, so tests can rebuild or compare contents.
  std::mt19937 random(seed);
  std::string data(bytes, '\0');
  for (auto& c : data) c = static_cast<char>(random());
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

int convertInPlace(const std::string& image, FaultyDisk& write, uint64_t start, uint64_t count, std::string* refusal) {
  // Reads use a separate read-only handle with no fault armed, so faults and write counts concern
  // `write` alone.
  FaultyDisk read(image, false);
  CCallBackOperate bridge(nullptr, 100);
  const int result = Fat2ExFatConverter::Convert(&read, &write, start, count ? count : write.BlockCount(), &bridge);
  if (refusal) *refusal = bridge.Refusal();
  return result;
}

std::string fileHash(const std::string& path) { return mustRun({"sha256sum", path}).substr(0, 64); }

FaultyDisk::FaultyDisk(const std::string& image, bool writable) {
  fd_ = ::open(image.c_str(), writable ? O_RDWR : O_RDONLY);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
}

FaultyDisk::~FaultyDisk() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t FaultyDisk::ReadAt(uint64_t block, void* buffer, uint64_t length) {
  const ssize_t got = ::pread(fd_, buffer, length, static_cast<off_t>(block * 512));
  return got;
}

// Writes are numbered from 1, and attempts after a stop still count. failAt rejects one write and
// lets later ones through; stopAt, cutAt and tearAt set stopped_, after which every write and sync
// fails.
int64_t FaultyDisk::WriteAt(uint64_t block, const void* buffer, uint64_t length) {
  ++writes_;
  if (stopped_) return -1;
  if (failAt && writes_ == failAt) return -1;
  if (stopAt && writes_ >= stopAt) {
    stopped_ = true;
    return -1;
  }
  // The old bytes must be read before pwrite replaces them, since a cut may put them back. Past
  // the end of the file there are fewer, hence the resize.
  if (cutAt) {
    std::string before(length, '\0');
    const ssize_t got = ::pread(fd_, before.data(), length, static_cast<off_t>(block * 512));
    before.resize(got > 0 ? static_cast<size_t>(got) : 0);
    cut_.wrote(block * 512, std::move(before), std::string(static_cast<const char*>(buffer), length));
  }
  // The power goes while this write is on its way.
  if (cutAt && writes_ == cutAt) {
    stopped_ = true;
    cutReport = cut_.cut(cutSeed, [this](uint64_t offset, const std::string& bytes) {
      if (::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "cannot put back " << bytes.size() << " bytes at " << offset;
      }
    });
    // The write being cut never reaches the pwrite below; what the file holds of it comes from the
    // callback.
    return -1;
  }
  uint64_t put = length;
  if (tearAt && writes_ == tearAt) {
    // With tearBlocks 3, a 4096-byte write stores its first 1536 bytes. A write no longer than
    // that lands whole but is still reported as failed.
    put = std::min<uint64_t>(length, tearBlocks * 512);
    stopped_ = true;
  }
  const ssize_t done = ::pwrite(fd_, buffer, put, static_cast<off_t>(block * 512));
  if (stopped_) return -1;
  return done;
}

// Makes no fsync: later readers see the written data through the page cache. Its work is to tell
// cut_ where a flush falls among the recorded writes.
int FaultyDisk::Sync() {
  ++syncs_;
  if (!stopped_) cut_.flushed();
  return stopped_ ? -1 : 0;
}

}  // namespace f2e
