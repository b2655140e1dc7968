/*
 * Builds, damages and measures FAT and NTFS volumes in image files for the tests. It runs
 * mkfs.fat, mtools and the ntfs tools, and writes single bytes or records itself where a test
 * needs a damaged state. Some functions make a volume, some edit a finished one through its boot
 * sector and run lists, and oracles work out the used space from the tools' own output. The tool
 * calls end in runWithEnv, which turns the outcome into a ToolOutput. Failures are recorded in the
 * running test, and an ASSERT leaves just the helper it stands in, so a caller carries on after
 * it.
 */
#include "FuncLayer/VolumeFixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "FuncLayer/DiskImage.h"
#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace vctest {

namespace {

constexpr uint32_t kSector = 512;

ToolOutput runWithEnv(const std::vector<std::string>& argv, std::vector<std::string> env) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = std::move(env);
  spec.timeout = std::chrono::minutes(3);
  vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ToolOutput out;
  // Status is the exit code of a program that ended by itself, and -1 for one that did not start,
  // ran out of time or was killed by a signal. So a check that exits with 1 gives 1, not -1.
  out.status = r.ok() ? 0 : (r.started && !r.timedOut && r.termSignal == 0 ? r.exitStatus : -1);
  out.out = std::move(r.out);
  out.err = r.err + r.startError;
  return out;
}

// mtools refuses images whose size is not a whole number of tracks.
ToolOutput mtool(const std::vector<std::string>& argv) { return runWithEnv(argv, {"MTOOLS_SKIP_CHECK=1"}); }


// The pattern needs one group around decimal digits. Without a match the test is marked failed and
// 0 comes back, and the caller goes on with it.
uint64_t numberAfter(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) {
    ADD_FAILURE() << "no match for " << pattern << " in\n" << text;
    return 0;
  }
  return std::stoull(m[1].str());
}

void writeFiles(const TempDir& dir, const std::vector<TestFile>& files) {
  // Drops the folder: "a/b.bin" is stored as "b.bin", and a plain name stays whole because npos +
  // 1 wraps to 0. Two files that share the last part of their name would overwrite each other.
  for (const TestFile& f : files) writeFile(dir / f.name.substr(f.name.rfind('/') + 1), f.bytes);
}

std::string fatTarget(const std::string& image, uint64_t offsetBytes) {
  return offsetBytes ? image + "@@" + std::to_string(offsetBytes) : image;
}

// Adds the clusters of "<a-b> <c>" lines to `clusters`.
void addShownClusters(const std::string& text, std::set<uint64_t>& clusters) {
  // "<5-7>" adds 5, 6 and 7, and "<9>" adds 9 alone, as its second group does not match. The set
  // drops clusters named twice.
  static const std::regex range("<([0-9]+)(?:-([0-9]+))?>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), range); it != std::sregex_iterator(); ++it) {
    const uint64_t first = std::stoull((*it)[1].str());
    const uint64_t last = (*it)[2].matched ? std::stoull((*it)[2].str()) : first;
    for (uint64_t c = first; c <= last; ++c) clusters.insert(c);
  }
}

void copyData(int in, off_t from, off_t length, int out, off_t to) {
  std::vector<char> buf(1 << 20);
  // Copies data and skips holes, so the target must read as zero wherever the source has a hole.
  // After the last data lseek returns -1, which ends the loop. Moving the file position does no
  // harm, as pread takes absolute positions.
  for (off_t at = ::lseek(in, from, SEEK_DATA); at >= 0 && at < from + length;) {
    const off_t hole = std::min<off_t>(::lseek(in, at, SEEK_HOLE), from + length);
    for (off_t pos = at; pos < hole;) {
      const ssize_t n = ::pread(in, buf.data(), std::min<off_t>(buf.size(), hole - pos), pos);
      ASSERT_GT(n, 0);
      ASSERT_EQ(::pwrite(out, buf.data(), static_cast<size_t>(n), pos - from + to), n);
      pos += n;
    }
    at = ::lseek(in, hole, SEEK_DATA);
  }
}

}  // namespace

// The standard fixes the numbers of mt19937, so the same size and seed give the same bytes, and a
// test can make the expected content anew instead of keeping it.
std::string patternBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::vector<TestFile> sampleFiles(uint32_t seed, const std::vector<size_t>& sizes) {
  std::vector<TestFile> files;
  for (size_t i = 0; i < sizes.size(); ++i)
    files.push_back({"f" + std::to_string(i) + ".bin", patternBytes(sizes[i], seed + static_cast<uint32_t>(i))});
  return files;
}

ToolOutput runToolStdout(const std::vector<std::string>& argv) { return runWithEnv(argv, {}); }

void mustRun(const std::vector<std::string>& argv) {
  ToolOutput r = runToolStdout(argv);
  ASSERT_EQ(r.status, 0) << argv.at(0) << ": " << r.out << r.err;
}

void mustMtool(const std::vector<std::string>& argv) {
  ToolOutput r = mtool(argv);
  ASSERT_EQ(r.status, 0) << argv.at(0) << ": " << r.out << r.err;
}

void makeNtfsVolume(const std::string& image, uint64_t bytes, uint32_t cluster, const std::vector<TestFile>& files) {
  TempDir dir;
  writeFiles(dir, files);
  std::vector<std::string> argv = {std::string(VC_SOURCE_DIR) + "/scripts/fixtures/make-ntfs-volume", image,
                                   std::to_string(bytes), std::to_string(cluster)};
  // Uses the whole name, whereas writeFiles stores the last part alone, so names must have no
  // folder here.
  for (const TestFile& f : files) argv.push_back(dir / f.name);
  mustRun(argv);
}

uint64_t ntfsClusterCount(const std::string& image) {
  return numberAfter(runToolStdout({"ntfsinfo", "-m", image}).out, R"(Volume Size in Clusters:\s*([0-9]+))");
}

uint64_t ntfsClusterBytes(const std::string& image) {
  return numberAfter(runToolStdout({"ntfsinfo", "-m", image}).out, R"(Cluster Size:\s*([0-9]+))");
}

int ntfsMftRunCount(const std::string& image) {
  const std::string info = runToolStdout({"ntfsinfo", "-v", "-i", "0", image}).out;
  // For record 0 the first list shown is that of $MFT's data. The heading line is skipped, then
  // lines of three hex columns are counted until one has another shape.
  std::istringstream lines(info.substr(info.find("Runlist:")));
  std::string line;
  std::getline(lines, line);
  int runs = 0;
  static const std::regex run(R"(^\s*0x[0-9a-f]+\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s*$)");
  while (std::getline(lines, line) && std::regex_match(line, run)) ++runs;
  return runs;
}

UsedRunMap ntfsBitmapOracle(const std::string& image) {
  const uint64_t clusters = ntfsClusterCount(image);
  ToolOutput bitmap = runToolStdout({"ntfscat", image, "$Bitmap"});
  EXPECT_EQ(bitmap.status, 0) << bitmap.err;
  const uint64_t bytes = (clusters + 7) / 8;
  EXPECT_GE(bitmap.out.size(), bytes);
  UsedRunMap runs;
  uint64_t open = 0, length = 0;
  for (uint64_t i = 0; i < std::min<uint64_t>(bytes, bitmap.out.size()); ++i) {
    // Works in bytes of $Bitmap, not clusters: a byte with any bit set counts as used. Bytes FF 00
    // 03 01 give the runs (0, 1) and (2, 2), in units of eight clusters.
    if (bitmap.out[i] == 0) {
      if (length) runs.emplace(open, length);
      length = 0;
    } else if (length++ == 0) {
      open = i;
    }
  }
  if (length) runs.emplace(open, length);
  return runs;
}

std::string ntfsFile(const std::string& image, const std::string& name, bool force) {
  ToolOutput r = runToolStdout(force ? std::vector<std::string>{"ntfscat", "-f", image, name}
                                     : std::vector<std::string>{"ntfscat", image, name});
  EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  return r.out;
}

void putNtfsHiberfile(const std::string& image, const std::string& signature, size_t size) {
  TempDir dir;
  // A long signature is cut to `size` and a short one is padded with zeros, so the file has
  // exactly `size` bytes.
  std::string bytes = signature.substr(0, size);
  bytes.resize(size, '\0');
  writeFile(dir / "hiberfil.sys", bytes);
  mustRun({"ntfscp", "-q", image, dir / "hiberfil.sys", "hiberfil.sys"});
}

std::string ntfsRestartPage(uint64_t logBytes, bool clean, bool tear, uint64_t lsn) {
  std::string p(kNtfsRestartPage, '\0');
  auto put16 = [&](size_t at, uint16_t v) { p[at] = char(v & 0xFF), p[at + 1] = char(v >> 8); };
  p.replace(0, 4, "RSTR");
  put16(4, 0x1E);                             // update sequence at 30,
  // A 4096-byte page, for instance, has 8 strides and so 9 words: the sequence number and one
  // saved word per stride. They would fill bytes 30 to 47, right up to the restart area at 0x30.
  put16(6, 1 + kNtfsRestartPage / 512);       // one word per stride
  putLe32(p, 16, kNtfsRestartPage);           // system page size
  putLe32(p, 20, kNtfsRestartPage);           // log page size
  put16(24, 0x30);                            // restart area
  put16(26, 1);                               // version 1.1
  put16(28, 1);
  const size_t area = 0x30;
  putLe64(p, area, lsn);                      // current LSN
  put16(area + 8, 1);                         // one client, in use
  put16(area + 10, 0xFFFF);
  put16(area + 12, 0);
  put16(area + 14, clean ? 0x0002 : 0);
  int bits = 0;
  for (uint64_t size = logBytes; size; size >>= 1) ++bits;
  // A 4 MiB log is 2^22 bytes, so the loop counts 23 bits and the field becomes 67 - 23 = 44.
  putLe32(p, area + 16, uint32_t(67 - bits));   // sequence-number bits, as the log size asks
  put16(area + 20, 0x30 + 160);               // restart area length
  put16(area + 22, 0x30);                     // client array
  putLe64(p, area + 24, logBytes);
  put16(area + 36, 0x30);                     // log record header length
  put16(area + 38, 0x40);                     // log page data offset
  const size_t client = area + 0x30;
  putLe64(p, client, lsn);
  putLe64(p, client + 8, lsn);
  put16(client + 16, 0xFFFF);
  put16(client + 18, 0xFFFF);
  putLe32(p, client + 28, 8);
  for (size_t i = 0; i < 4; ++i) put16(client + 32 + 2 * i, uint16_t("NTFS"[i]));
  put16(0x1E, 1);
  // Must come last: it saves the final two bytes of each stride and puts the sequence number in
  // their place, so a later write there would be lost or look like damage. With `tear`, the fourth
  // stride gets 2 instead of 1, as if it came from another write of the page.
  for (size_t i = 0; i < kNtfsRestartPage / 512; ++i) {
    const size_t last = (i + 1) * 512 - 2;
    p.replace(0x20 + 2 * i, 2, p.substr(last, 2));
    put16(last, tear && i == 3 ? 2 : 1);
  }
  return p;
}

NtfsRun ntfsFirstRun(const std::string& image, uint64_t inode) {
  const std::string info = runToolStdout({"ntfsinfo", "-v", "-i", std::to_string(inode), image}).out;
  const std::string mft = runToolStdout({"ntfsinfo", "-m", image}).out;
  std::smatch run;
  // Takes the run that starts at cluster 0x0 of the file. With 4096-byte clusters, a start of 0x4
  // and a length of 0x10 become offset 16384 and 65536 bytes.
  if (!std::regex_search(info, run, std::regex(R"(Runlist:.*\n\s*0x0\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+))"))) {
    ADD_FAILURE() << "no run of inode " << inode << " in\n" << info;
    return {};
  }
  const uint64_t cluster = numberAfter(mft, R"(Cluster Size:\s*([0-9]+))");
  return {std::stoull(run[1].str(), nullptr, 16) * cluster, std::stoull(run[2].str(), nullptr, 16) * cluster};
}

void putNtfsRestartPages(const std::string& image, bool clean, bool tear) {
  // Inode 2 is $LogFile. The pages state the length of its first run as the log size, so the log
  // has to lie in one run for the two to agree.
  const NtfsRun log = ntfsFirstRun(image, 2);
  ASSERT_NE(log.bytes, 0u);
  const std::string page = ntfsRestartPage(log.bytes, clean, tear);
  writeAt(image, log.offset, page);
  writeAt(image, log.offset + kNtfsRestartPage, page);
}

namespace {

// (first cluster, clusters) of the first run list ntfsinfo shows for the
// file `select` names: the data of a plain file or of $Bitmap.
std::vector<std::pair<uint64_t, uint64_t>> ntfsRuns(const std::string& image, const std::vector<std::string>& select) {
  std::vector<std::string> argv = {"ntfsinfo", "-f", "-v"};
  argv.insert(argv.end(), select.begin(), select.end());
  argv.push_back(image);
  const std::string info = runToolStdout(argv).out;
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  const size_t at = info.find("Runlist:");
  if (at == std::string::npos) return runs;
  std::istringstream lines(info.substr(at));
  std::string line;
  std::getline(lines, line);
  static const std::regex run(R"(^\s*0x[0-9a-f]+\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s*$)");
  std::smatch m;
  while (std::getline(lines, line) && std::regex_match(line, m, run))
    runs.emplace_back(std::stoull(m[1].str(), nullptr, 16), std::stoull(m[2].str(), nullptr, 16));
  return runs;
}

// Clears the bit of `cluster` in the $Bitmap whose data lies in `bitmap`.
void clearBitmapBit(const std::string& image, const std::vector<std::pair<uint64_t, uint64_t>>& bitmap,
                    uint64_t clusterBytes, uint64_t cluster) {
  // Goes from cluster to byte to place in the image. With 4096-byte clusters, cluster 40000 is bit
  // 0 of byte 5000, which is byte 904 of $Bitmap's cluster 1. If $Bitmap has the runs (100, 1) and
  // (500, 2), the first is passed over and the byte is at 500 * 4096 + 904 = 2048904.
  const uint64_t byte = cluster / 8;
  uint64_t vcn = byte / clusterBytes;
  for (const auto& [lcn, count] : bitmap) {
    if (vcn >= count) {
      vcn -= count;
      continue;
    }
    const uint64_t at = (lcn + vcn) * clusterBytes + byte % clusterBytes;
    std::string value = readAt(image, at, 1);
    ASSERT_NE(value[0] & (1 << (cluster % 8)), 0) << "cluster " << cluster << " is free already";
    value[0] = static_cast<char>(value[0] & ~(1 << (cluster % 8)));
    writeAt(image, at, value);
    return;
  }
  ADD_FAILURE() << "cluster " << cluster << " lies past $Bitmap";
}

}  // namespace

void crashNtfsVolume(const std::string& image, const std::string& name) {
  // ntfsfix sets the dirty flag, which the next line confirms. An empty name leaves it at that;
  // otherwise the file keeps its clusters while $Bitmap calls them free.
  mustRun({"ntfsfix", image});
  ASSERT_TRUE(ntfsMarkedDirty(image));
  if (!name.empty()) freeNtfsFileInBitmap(image, name);
}

void freeNtfsFileInBitmap(const std::string& image, const std::string& name) {
  freeNtfsInBitmap(image, {"-F", name}, false);
}

void freeNtfsInBitmap(const std::string& image, const std::vector<std::string>& select, bool lastOnly) {
  const std::string info = runToolStdout({"ntfsinfo", "-f", "-m", image}).out;
  const uint64_t clusterBytes = numberAfter(info, R"(Cluster Size:\s*([0-9]+))");
  const auto bitmap = ntfsRuns(image, {"-i", "6"});
  const auto file = ntfsRuns(image, select);
  ASSERT_GT(clusterBytes, 0u);
  ASSERT_FALSE(bitmap.empty());
  ASSERT_FALSE(file.empty()) << select.back() << " holds no clusters";
  if (lastOnly) return clearBitmapBit(image, bitmap, clusterBytes, file.back().first + file.back().second - 1);
  for (const auto& [lcn, count] : file)
    for (uint64_t c = lcn; c < lcn + count; ++c) clearBitmapBit(image, bitmap, clusterBytes, c);
}

namespace {

uint16_t le16At(const std::string& b, size_t at) { return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The smallest little-endian signed form of `value`, as run lists store it.
std::string runNumber(int64_t value) {
  // The top bit of the last byte is the sign. 127 is 7F, but 128 is 80 00, since 80 alone would
  // read as -128; -129 is 7F FF, and 0 still takes one byte.
  std::string bytes;
  do {
    bytes += static_cast<char>(value & 0xFF);
    value >>= 8;
  } while (!((value == 0 && !(bytes.back() & 0x80)) || (value == -1 && (bytes.back() & 0x80))));
  return bytes;
}

// Swaps the saved words of a record's update sequence in or out.
void fixups(std::string& record, bool undo) {
  const size_t array = le16At(record, 4), count = le16At(record, 6);
  // The count includes the sequence number itself, so the saved words start at 1: a count of 3
  // covers the sector ends at 510 and 1022.
  for (size_t i = 1; i < count; ++i) {
    const size_t last = i * 512 - 2;
    // Undo before reading or editing a record and redo after the last edit. Redoing keeps the old
    // sequence number.
    if (undo) {
      record.replace(last, 2, record.substr(array + 2 * i, 2));
    } else {
      record.replace(array + 2 * i, 2, record.substr(last, 2));
      record.replace(last, 2, record.substr(array, 2));
    }
  }
}

// The attribute of `type` (unnamed) in a record whose fixups are undone.
size_t findAttribute(const std::string& record, uint32_t type) {
  // Walks from the first attribute by the length each one states, up to the end mark. A length of
  // 0 would loop forever, hence the break. The 0 returned on failure is the record's own header,
  // never an attribute.
  for (size_t at = le16At(record, 20); at + 16 <= record.size() && le32(record, at) != 0xFFFFFFFF;
       at += le32(record, at + 4)) {
    if (le32(record, at) == type && record[at + 9] == 0) return at;
    if (le32(record, at + 4) == 0) break;
  }
  ADD_FAILURE() << "no attribute of type " << type;
  return 0;
}

}  // namespace

void claimLargeMft(const std::string& image, uint64_t clusters, bool mirror, MftClaim how) {
  const std::string boot = readAt(image, 0, 512);
  const uint64_t cluster = uint64_t{le16At(boot, 11)} * uint8_t(boot[13]);
  const uint64_t total = le64(boot, 40) / uint8_t(boot[13]);
  const uint64_t mftLcn = le64(boot, 48), mirrorLcn = le64(boot, 56);
  const auto perRecord = static_cast<int8_t>(boot[64]);
  // A negative value is a power of two in bytes, so -10 means 1024; a positive one counts
  // clusters.
  const uint64_t recordBytes = perRecord < 0 ? uint64_t{1} << -perRecord : perRecord * cluster;
  // ntfsinfo reads $Bitmap's runs while the volume still opens.
  const auto bitmapRuns = ntfsRuns(image, {"-i", "6"});
  std::string record = readAt(image, mftLcn * cluster, recordBytes);
  ASSERT_EQ(record.substr(0, 4), "FILE");
  fixups(record, true);

  const size_t data = findAttribute(record, 0x80);
  ASSERT_EQ(record[data + 8], 1) << "$MFT's data is not in clusters";
  const size_t pairsAt = le16At(record, data + 0x20), oldLength = le32(record, data + 4);
  // Its own run, then free clusters at the volume's end (nothing named
  // twice), or one run on from its own over what follows it.
  const uint64_t own = le64(record, data + 0x18) + 1;
  // Keeps clusters - own from wrapping below zero. The list built below starts with one run of
  // `own` clusters, so $MFT's data must have been in one piece.
  ASSERT_LT(own, clusters);
  // With 100000 clusters in total, 5000 wanted and 64 owned, the new run starts at 100000 - 16 -
  // 4936 = 95048 and stops 16 clusters before the end.
  const uint64_t far = how == MftClaim::OverFreeClusters ? total - 16 - (clusters - own) : mftLcn + own;
  // The first byte holds the size of the offset in its high half and that of the length in its low
  // half: 200 clusters at 4 become 12 C8 00 04.
  const auto pair = [](int64_t count, int64_t lcn) {
    const std::string length = runNumber(count), offset = runNumber(lcn);
    return char(offset.size() << 4 | length.size()) + length + offset;
  };
  // Each offset counts from the start of the run before, so the second is far - mftLcn and the
  // first is absolute. The zero byte ends the list.
  std::string pairs = pair(int64_t(own), int64_t(mftLcn)) + pair(int64_t(clusters - own), int64_t(far - mftLcn)) + '\0';
  // Attribute lengths are multiples of 8: 73 bytes become 80.
  const size_t newLength = (pairsAt + pairs.size() + 7) / 8 * 8;
  pairs.resize(newLength - pairsAt, '\0');
  const size_t used = le32(record, 24);
  ASSERT_LE(used - oldLength + newLength, recordBytes);
  // The attributes behind the data move with its new length, and the zero tail brings the record
  // back to recordBytes.
  record = record.substr(0, data + pairsAt) + pairs + record.substr(data + oldLength, used - data - oldLength) +
           std::string(recordBytes - (used - oldLength + newLength), '\0');
  putLe32(record, 24, uint32_t(used - oldLength + newLength));
  putLe32(record, data + 4, uint32_t(newLength));
  putLe64(record, data + 0x10, 0);
  putLe64(record, data + 0x18, clusters - 1);
  for (size_t size : {0x28, 0x30, 0x38}) putLe64(record, data + size, clusters * cluster);
  fixups(record, false);
  writeAt(image, mftLcn * cluster, record);
  if (mirror) writeAt(image, mirrorLcn * cluster, record);
  // The new clusters marked used in $Bitmap.
  std::string bits;
  for (const auto& [start, count] : bitmapRuns) bits += readAt(image, start * cluster, count * cluster);
  ASSERT_GE(bits.size() * 8, total) << "$Bitmap's runs end early";
  // $Bitmap was joined from its runs into one string, so cluster c is bit c & 7 of byte c >> 3:
  // cluster 95048 is bit 0 of byte 11881.
  for (uint64_t c = far; c < far + clusters - own; ++c) bits[c >> 3] = char(bits[c >> 3] | 1 << (c & 7));
  size_t done = 0;
  for (const auto& [start, count] : bitmapRuns) {
    writeAt(image, start * cluster, bits.substr(done, count * cluster));
    done += count * cluster;
  }
}

void hideNtfsRecord(const std::string& image, const std::string& name, MftBitmapDamage how) {
  const std::string dump = runToolStdout({"ntfsinfo", "-F", name, image}).out;
  const uint64_t number = numberAfter(dump, R"(Dumping Inode ([0-9]+))");
  ASSERT_GE(number, 16u) << dump;
  const std::string boot = readAt(image, 0, 512);
  const uint64_t cluster = uint64_t{le16At(boot, 11)} * uint8_t(boot[13]);
  const uint64_t mftLcn = le64(boot, 48), mirrorLcn = le64(boot, 56);
  const auto perRecord = static_cast<int8_t>(boot[64]);
  const uint64_t recordBytes = perRecord < 0 ? uint64_t{1} << -perRecord : perRecord * cluster;
  std::string record = readAt(image, mftLcn * cluster, recordBytes);
  fixups(record, true);
  const size_t bitmap = findAttribute(record, 0xB0);
  ASSERT_EQ(record[bitmap + 8], 1) << "$MFT's bitmap is resident";
  // Record 70 has its bit in byte 8, so the bitmap is cut to 70 / 8 = 8 bytes, which end at record
  // 63. The allocated size at 0x28 stays as it was, and the mirror gets the same record.
  if (how == MftBitmapDamage::CutShort) {
    for (size_t size : {0x30, 0x38}) putLe64(record, bitmap + size, number / 8);
    fixups(record, false);
    writeAt(image, mftLcn * cluster, record);
    writeAt(image, mirrorLcn * cluster, record);
    return;
  }
  // The first run of the bitmap's run list holds the record's bit.
  const size_t pairs = bitmap + le16At(record, bitmap + 0x20);
  // Reads a pair in the layout that claimLargeMft writes: sizes in the half bytes, then both
  // numbers with the low byte first. The first offset is absolute, so no earlier run is added.
  const size_t lengthBytes = uint8_t(record[pairs]) & 0xF, lcnBytes = uint8_t(record[pairs]) >> 4;
  uint64_t length = 0, lcn = 0;
  for (size_t i = 0; i < lengthBytes; ++i) length |= uint64_t(uint8_t(record[pairs + 1 + i])) << (8 * i);
  for (size_t i = 0; i < lcnBytes; ++i) lcn |= uint64_t(uint8_t(record[pairs + 1 + lengthBytes + i])) << (8 * i);
  ASSERT_LT(number / 8, length * cluster) << "the record's bit lies past the bitmap's first run";
  const uint64_t at = lcn * cluster + number / 8;
  std::string bits = readAt(image, at, 1);
  ASSERT_NE(bits[0] & (1 << (number % 8)), 0) << "record " << number << " is free in $MFT's bitmap already";
  bits[0] = static_cast<char>(bits[0] & ~(1 << (number % 8)));
  writeAt(image, at, bits);
}

bool ntfsAccountingPasses(const std::string& image) {
  const ToolOutput r = runToolStdout({"ntfsclone", "--save-image", "--metadata", "-O", "/dev/null", image});
  // Failing the accounting is a valid answer and gives false; any other error marks the test
  // failed as well.
  EXPECT_TRUE(r.status == 0 || (r.out + r.err).find("Cluster accounting failed") != std::string::npos) << r.out << r.err;
  return r.status == 0;
}

bool ntfsMarkedDirty(const std::string& image) {
  const std::string info = runToolStdout({"ntfsinfo", "-f", "-m", image}).out;
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Volume Flags:\s*0x([0-9a-f]+))")) &&
         (std::stoul(m[1].str(), nullptr, 16) & 1) != 0;
}

int ntfs3gProbe(const std::string& image) {
  TempDir dir;
  // Probes a copy, so the image stays as it was whatever --readwrite does to it.
  copySparse(image, dir / "probe.img");
  return runToolStdout({"ntfs-3g.probe", "--readwrite", dir / "probe.img"}).status;
}

std::vector<TestFile> makeFatVolume(const std::string& image, uint64_t offsetSectors, uint64_t sectors, int fatBits,
                                    int sectorsPerCluster, const std::vector<TestFile>& files) {
  std::vector<std::string> mkfs = {"mkfs.fat", "-F", std::to_string(fatBits), "-s", std::to_string(sectorsPerCluster)};
  if (offsetSectors) mkfs.push_back("--offset=" + std::to_string(offsetSectors));
  mkfs.insert(mkfs.end(), {image, std::to_string(sectors / 2)});
  mustRun(mkfs);
  const std::string target = fatTarget(image, offsetSectors * kSector);
  const size_t cluster = size_t(sectorsPerCluster) * kSector;
  TempDir dir;
  std::vector<TestFile> present = files;
  // Needs nine clusters, so it cannot fit in the three that pad.bin gives back further down.
  present.push_back({"late.bin", patternBytes(8 * cluster + 100, 77)});
  writeFiles(dir, present);
  writeFile(dir / "pad.bin", patternBytes(3 * cluster, 78));
  mustMtool({"mcopy", "-i", target, dir / "pad.bin", "::/pad.bin"});
  std::set<std::string> folders;
  for (const TestFile& f : files) {
    const size_t slash = f.name.rfind('/');
    if (slash != std::string::npos && folders.insert(f.name.substr(0, slash)).second)
      mustMtool({"mmd", "-i", target, "::/" + f.name.substr(0, slash)});
    mustMtool({"mcopy", "-i", target, dir / f.name.substr(slash + 1), "::/" + f.name});
  }
  mustMtool({"mdel", "-i", target, "::/pad.bin"});
  mustMtool({"mcopy", "-i", target, dir / "late.bin", "::/late.bin"});
  return present;
}

UsedRunMap fatOracle(const std::string& image) {
  const std::string fsck = runToolStdout({"fsck.fat", "-n", "-v", image}).out;
  const uint64_t sector = numberAfter(fsck, R"(([0-9]+) bytes per logical sector)");
  const uint64_t cluster = numberAfter(fsck, R"(([0-9]+) bytes per cluster)");
  const uint64_t dataStart = numberAfter(fsck, R"(Data area starts at byte [0-9]+ \(sector ([0-9]+)\))");
  const bool fat32 = fsck.find("32 bit entries") != std::string::npos;
  std::vector<std::string> show = {"mshowfat", "-i", image};
  if (fat32) show.push_back("::/");  // the root folder is a cluster chain too
  std::istringstream listing(mtool({"mdir", "-i", image, "-/", "-b", "::/"}).out);
  for (std::string path; std::getline(listing, path);) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (!path.empty()) show.push_back(path);
  }
  std::set<uint64_t> clusters;
  addShownClusters(mtool(show).out, clusters);
  // Runs are in sectors, and everything before the data area counts as used.
  UsedRunMap runs{{0, dataStart}};
  const uint64_t spc = cluster / sector;
  for (auto it = clusters.begin(); it != clusters.end();) {
    const uint64_t first = *it;
    uint64_t n = 0;
    while (it != clusters.end() && *it == first + n) ++it, ++n;
    // Cluster 2 is the first of the data area: with dataStart 2080 and 8 sectors per cluster,
    // clusters 3 to 5 give the run (2088, 24).
    runs.emplace(dataStart + (first - 2) * spc, n * spc);
  }
  return runs;
}

uint64_t fsckFatUsedClusters(const std::string& image) {
  return numberAfter(runToolStdout({"fsck.fat", "-n", image}).out, R"(([0-9]+)/[0-9]+ clusters)");
}

std::string fatFile(const std::string& image, uint64_t offsetBytes, const std::string& name) {
  ToolOutput r = mtool({"mcopy", "-n", "-i", fatTarget(image, offsetBytes), "::/" + name, "-"});
  EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  return r.out;
}

void markFat(const std::string& image, uint64_t offsetBytes, FatMark mark) {
  const std::string boot = readAt(image, offsetBytes, kSector);
  const auto le16 = [&](size_t at) { return uint32_t(uint8_t(boot[at])) | uint32_t(uint8_t(boot[at + 1])) << 8; };
  const bool fat32 = le16(22) == 0;  // no 16-bit FAT size
  // This mark is a bit set in the boot sector; the other two work the other way round, where a
  // cleared bit reports the problem, and live in the FAT.
  if (mark == FatMark::Mounted) {
    const size_t state = fat32 ? 0x41 : 0x25;
    writeAt(image, offsetBytes + state, std::string(1, static_cast<char>(boot[state] | 1)));
    return;
  }
  const uint64_t sector = le16(11), fatStart = le16(14), fats = uint8_t(boot[16]);
  const uint64_t fatSectors = fat32 ? le32(boot, 36) : le16(22);
  const size_t entryBytes = fat32 ? 4 : 2;
  const bool shutdown = mark == FatMark::NoCleanShutdown;
  const uint32_t bit = fat32 ? (shutdown ? 0x08000000u : 0x04000000u) : (shutdown ? 0x8000u : 0x4000u);
  ASSERT_GE(sector, kSector);
  ASSERT_GT(fats, 0u);
  for (uint64_t i = 0; i < fats; ++i) {
    // The marks are in entry 1, so one entry is added to the start of each FAT. On FAT16 with
    // 512-byte sectors, one reserved sector, 32 sectors per FAT and no volume offset, the second
    // copy's entry is at 33 * 512 + 2 = 16898.
    const uint64_t at = offsetBytes + (fatStart + i * fatSectors) * sector + entryBytes;
    std::string entry = readAt(image, at, entryBytes);
    uint32_t value = 0;
    for (size_t k = 0; k < entryBytes; ++k) value |= uint32_t(uint8_t(entry[k])) << (8 * k);
    ASSERT_NE(value & bit, 0u) << "FAT " << i << " is marked already";
    value &= ~bit;
    for (size_t k = 0; k < entryBytes; ++k) entry[k] = static_cast<char>(value >> (8 * k));
    writeAt(image, at, entry);
  }
}

const char* fatMarkName(FatMark mark) {
  switch (mark) {
    case FatMark::Mounted: return "mounted bit set";
    case FatMark::NoCleanShutdown: return "clean-shutdown bit cleared";
    case FatMark::HardError: return "hard-error bit cleared";
  }
  return "?";
}

std::vector<uint32_t> damageFatChain(const std::string& image, uint64_t offsetBytes, const std::string& name,
                                     FatChainDamage how) {
  std::vector<uint32_t> chain;
  const std::string shown = mtool({"mshowfat", "-i", fatTarget(image, offsetBytes), "::/" + name}).out;
  static const std::regex range("<([0-9]+)(?:-([0-9]+))?>");
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), range); it != std::sregex_iterator(); ++it) {
    const uint32_t first = static_cast<uint32_t>(std::stoul((*it)[1].str()));
    const uint32_t last = (*it)[2].matched ? static_cast<uint32_t>(std::stoul((*it)[2].str())) : first;
    for (uint32_t c = first; c <= last; ++c) chain.push_back(c);
  }
  EXPECT_GT(chain.size(), how == FatChainDamage::Cut ? 1u : 0u) << name << ": " << shown;
  const std::string boot = readAt(image, offsetBytes, kSector);
  const auto le16 = [&](size_t at) { return uint32_t(uint8_t(boot[at])) | uint32_t(uint8_t(boot[at + 1])) << 8; };
  const bool fat32 = le16(22) == 0;
  const uint64_t sector = le16(11), fatStart = le16(14), fats = uint8_t(boot[16]);
  const uint64_t fatSectors = fat32 ? le32(boot, 36) : le16(22);
  const size_t entryBytes = fat32 ? 4 : 2;
  const uint32_t end = fat32 ? 0x0FFFFFFF : 0xFFFF;
  for (uint64_t f = 0; f < fats; ++f) {
    for (size_t i = 0; i < chain.size(); ++i) {
      // For the chain 5, 6, 9, Cut writes the end mark to 5 and frees 6 and 9; otherwise all three
      // become free. The folder entry is not touched and still names the file's size and first
      // cluster.
      const uint32_t value = how == FatChainDamage::Cut && i == 0 ? end : 0;
      std::string entry(entryBytes, '\0');
      for (size_t k = 0; k < entryBytes; ++k) entry[k] = static_cast<char>(value >> (8 * k));
      writeAt(image, offsetBytes + (fatStart + f * fatSectors) * sector + uint64_t{chain[i]} * entryBytes, entry);
    }
  }
  return chain;
}

// The root folder's first slot of a deleted file becomes an end-of-folder
// mark, with live entries behind it.
void endFatRootFolderEarly(const std::string& image) {
  const std::string boot = readAt(image, 0, 512);
  const auto le16 = [&](size_t at) { return uint32_t(uint8_t(boot[at])) | uint32_t(uint8_t(boot[at + 1])) << 8; };
  const bool fat32 = le16(22) == 0;
  const uint64_t sector = le16(11), perCluster = uint8_t(boot[13]), fats = uint8_t(boot[16]);
  const uint64_t fatSectors = fat32 ? le32(boot, 36) : le16(22);
  const uint64_t rootSectors = fat32 ? 0 : (le16(17) * 32 + sector - 1) / sector;
  const uint64_t dataStart = le16(14) + fats * fatSectors + rootSectors;
  const uint64_t root = fat32 ? (dataStart + (le32(boot, 44) - 2) * perCluster) * sector
                              : (dataStart - rootSectors) * sector;
  const std::string folder = readAt(image, root, 4096);
  const size_t deleted = folder.find('\xE5');
  ASSERT_NE(deleted, std::string::npos);
  // E5 marks a deleted entry in the first byte of a 32-byte slot; elsewhere it would be plain
  // data, and the write below would land inside another entry.
  ASSERT_EQ(deleted % 32, 0u);
  writeAt(image, root + deleted, std::string(1, '\0'));
}

bool fsckFatPasses(const std::string& image) { return runToolStdout({"fsck.fat", "-n", image}).status == 0; }

void setOemName(const std::string& image, uint64_t offsetBytes, const std::string& name) {
  // The field has eight bytes: a short name is padded with spaces and a long one cut, so the bytes
  // behind it stay untouched.
  writeAt(image, offsetBytes + 3, (name + std::string(8, ' ')).substr(0, 8));
}

void extractRange(const std::string& from, uint64_t offset, uint64_t length, const std::string& to) {
  // Gives the target its full length and zeros first, since copyData writes nothing for holes, not
  // even at the end.
  makeSparse(to, length);
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  copyData(in, static_cast<off_t>(offset), static_cast<off_t>(length), out, 0);
  ::close(in);
  ::close(out);
}

void embedImage(const std::string& from, const std::string& to, uint64_t offset) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // `to` must exist already, and where `from` has holes its old bytes stay. The seek to the end
  // yields the size.
  copyData(in, 0, ::lseek(in, 0, SEEK_END), out, static_cast<off_t>(offset));
  ::close(in);
  ::close(out);
}

}  // namespace vctest
