// The wiping engine: what each method writes pass by pass (random passes
// checked against openssl's AES-128-CTR), the read-back catching a device
// that does not keep what it was given, a stop at a random moment, targets
// of 4096-byte sectors (a window and a loop device) written to the last
// byte, and the running system's disk refused on a macsim machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "FuncLayer/LibDiskWiper/RunningSystemGuard.h"
#include "Platform/Plist.h"
#include "Platform/ProcessRunner.h"
#include "WipeTestSupport.h"
#include "support/LoopDevice.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace wipetest;
// Not a multiple of the chunk (16 KiB), so the last chunk is a short one,
// nor of 3, so the three-byte patterns meet the chunks at every phase; a
// multiple of 4096, so a window of 4096-byte sectors can hold it.
constexpr size_t kImage = 100 * 1024;

size_t checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string chunk(8 << 20, '\0');
  size_t sum = 0;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    sum = sum * 31 + std::hash<std::string_view>()(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
  }
  return sum;
}

// No helper thread of the wiper is left. A joined thread can stay listed for
// a moment while the kernel finishes its exit, hence the short wait.
bool noWipeHelperLeft() {
  for (int tries = 0; tries < 500; ++tries) {
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      found = found || (std::getline(comm, name) && name == "wipe-data");
    }
    if (!found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

Bytes repeated(const Bytes& pattern, size_t length) {
  Bytes out(length);
  for (size_t i = 0; i < length; ++i) out[i] = pattern[i % pattern.size()];
  return out;
}

// What a pass must leave: a pattern, the stream of the pass's key, or one
// byte drawn for the pass.
struct Expect {
  enum Kind { Pattern, Random, AnyByte } kind;
  Bytes pattern;
};
Expect P(Bytes b) { return {Expect::Pattern, std::move(b)}; }
const Expect R{Expect::Random, {}};
const Expect C{Expect::AnyByte, {}};

std::vector<Expect> gutmannPasses() {
  std::vector<Expect> passes(4, R);
  const std::vector<Bytes> fixed = {
      {0x55}, {0xAA}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49}, {0x00}, {0x11}, {0x22},
      {0x33}, {0x44}, {0x55}, {0x66}, {0x77}, {0x88}, {0x99}, {0xAA}, {0xBB}, {0xCC}, {0xDD}, {0xEE}, {0xFF},
      {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49}, {0x6D, 0xB6, 0xDB}, {0xB6, 0xDB, 0x6D},
      {0xDB, 0x6D, 0xB6}};
  for (const auto& f : fixed) passes.push_back(P(f));
  for (int i = 0; i < 4; ++i) passes.push_back(R);
  return passes;
}

struct MethodCase {
  const char* name;
  std::vector<Expect> passes;
};

class WipeMethodTable : public ::testing::TestWithParam<MethodCase> {};

TEST_P(WipeMethodTable, WritesThePublishedPassesInOrderAndVerifiesTheLast) {
  const MethodCase& c = GetParam();
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  writeAll(image, Bytes(kImage, 0x5A));
  FileNodes nodes(image, kImage);
  DiskWiper::Services services = unguarded(nodes);
  services.chunkBytes = 16 * 1024;
  DiskWiper wiper(services);

  // When a pass begins, the one before it is on the image.
  std::vector<Bytes> seen;
  int last = 0;
  const auto method = WipeMethods::FromName(c.name);
  ASSERT_TRUE(method);
  const auto result = wiper.Wipe("/dev/disk9", *method, [&](const DiskWiper::Progress& p) {
    if (p.pass != last && last > 0) seen.push_back(readAll(image));
    last = p.pass;
  });

  ASSERT_TRUE(result.ok()) << result.text;
  ASSERT_EQ(result.passes, static_cast<int>(c.passes.size()));
  ASSERT_EQ(seen.size(), c.passes.size());
  ASSERT_EQ(result.keys.size(), c.passes.size());
  for (size_t i = 0; i < c.passes.size(); ++i) {
    SCOPED_TRACE("pass " + std::to_string(i + 1));
    const Expect& e = c.passes[i];
    Bytes want;
    if (e.kind == Expect::Pattern) want = repeated(e.pattern, kImage);
    if (e.kind == Expect::Random) want = opensslStream(*result.keys[i], kImage);
    if (e.kind == Expect::AnyByte) want = Bytes(kImage, (*result.keys[i])[0]);
    EXPECT_TRUE(seen[i] == want);
  }
  EXPECT_TRUE(readAll(image) == seen.back());
  EXPECT_EQ(result.bytes, kImage);
  EXPECT_DOUBLE_EQ(result.percent, 100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, WipeMethodTable,
    ::testing::Values(MethodCase{"tarnwickSecureErase", {P({0x00})}}, MethodCase{"onePassZeros", {P({0x00})}},
                      MethodCase{"onePassRandom", {R}}, MethodCase{"russianGost", {P({0x00}), R}},
                      MethodCase{"britishHMGIS5", {P({0x00}), P({0xFF}), R}},
                      MethodCase{"uSDoD522022ME", {P({0x00}), P({0xFF}), R}},
                      MethodCase{"uSDoD522022MECE", {P({0x00}), P({0xFF}), R, C, P({0x00}), P({0xFF}), R}},
                      MethodCase{"peterGutmann", gutmannPasses()}),
    [](const auto& info) { return std::string(info.param.name); });

// Pieces that start inside a group of eight blocks or end inside one block.
TEST(WipeStreamTest, AnyPieceIsOpensslsStreamAtThatPlace) {
  const WipeStream::Key key = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const Bytes whole = opensslStream(key, 64 * 1024);
  ASSERT_EQ(whole.size(), 64u * 1024);
  const struct {
    size_t offset, length;
  } pieces[] = {{0, 16}, {0, 5}, {16 * 3, 16 * 13 + 5}, {16 * 7, 16 * 17}, {16 * 1000, 16 * 8}, {0, 64 * 1024}};
  for (const auto& p : pieces) {
    SCOPED_TRACE(std::to_string(p.offset) + "+" + std::to_string(p.length));
    Bytes out(p.length);
    WipeStream(key).Fill(p.offset, out.data(), p.length);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin() + static_cast<std::ptrdiff_t>(p.offset)));
  }
}

TEST(DiskWiperTest, SecureEraseOfAnImagePunchesItInsteadOfWriting) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  const size_t size = 4 << 20;
  writeAll(image, Bytes(size, 0xC3));
  FileNodes nodes(image, size);
  DiskWiper::Services services = unguarded(nodes);
  const auto result = DiskWiper(services).Wipe("/dev/disk9", WipeMethod::tarnwickSecureErase);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_TRUE(readAll(image) == Bytes(size, 0));
  struct stat st {};
  ASSERT_EQ(::stat(image.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(size));
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, size / 2) << "the range was written, not punched";
}

// One byte that changes between the last pass and the read-back (a device
// that does not keep what it was given) fails the wipe, in any method.
TEST(DiskWiperTest, AByteChangedBeforeTheReadBackFailsTheWipe) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  FileNodes nodes(image, kImage);
  for (WipeMethod method : {WipeMethod::onePassZeros, WipeMethod::onePassRandom, WipeMethod::peterGutmann}) {
    SCOPED_TRACE(std::string(WipeMethods::Name(method)));
    writeAll(image, Bytes(kImage, 0x5A));
    DiskWiper::Services services = unguarded(nodes);
    const int passes = static_cast<int>(WipeMethods::Passes(method).size());
    const auto result = DiskWiper(services).Wipe("/dev/disk9", method, [&](const DiskWiper::Progress& p) {
      if (p.pass != passes + 1 || p.percent * (passes + 1) > 100.0 * passes) return;
      std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(kImage - 7);
      const char old = static_cast<char>(f.get());
      f.seekp(kImage - 7);
      f.put(static_cast<char>(old ^ 0x01));
    });
    EXPECT_EQ(result.code, DiskWiper::kVerifyFailed) << result.text;
  }
}

TEST(DiskWiperTest, ADeviceThatRefusesWritesFailsTheWipe) {
  FileNodes nodes("/dev/full", 1 << 20);
  DiskWiper::Services services = unguarded(nodes);
  const auto result = DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros);
  EXPECT_EQ(result.code, DiskWiper::kWriteFailed) << result.text;
  EXPECT_NE(result.text.find("in pass 1 of 1"), std::string::npos) << result.text;
}

TEST(DiskWiperTest, AStopAtAnyMomentEndsAtTheNextChunkAndNamesThePass) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  const size_t size = 2 << 20, chunk = 64 * 1024;
  writeAll(image, Bytes(size, 0x5A));
  FileNodes nodes(image, size);
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 6; ++round) {
    const double stopAt = std::uniform_real_distribution<double>(0, 99)(random);
    SCOPED_TRACE("stop at " + std::to_string(stopAt) + "%");
    DiskWiper::Services services = unguarded(nodes);
    services.chunkBytes = chunk;
    DiskWiper wiper(services);
    std::optional<DiskWiper::Progress> atStop;
    DiskWiper::Progress lastSeen;
    const auto result = wiper.Wipe("/dev/disk9", WipeMethod::uSDoD522022ME, [&](const DiskWiper::Progress& p) {
      lastSeen = p;
      if (!atStop && p.percent >= stopAt) {
        atStop = p;
        wiper.Stop();
      }
    });
    ASSERT_TRUE(atStop);
    EXPECT_EQ(result.code, DiskWiper::kCancelled);
    EXPECT_EQ(result.passReached, atStop->pass);
    EXPECT_EQ(lastSeen.percent, atStop->percent) << "work went on after the stop";
    EXPECT_TRUE(noWipeHelperLeft()) << "a helper of the wipe still runs";
    const std::string where = atStop->pass > 3 ? "while reading back" : "in pass " + std::to_string(atStop->pass) + " of 3";
    EXPECT_NE(result.text.find(where), std::string::npos) << result.text;
  }
}

TEST(DiskWiperTest, TargetsThatAreNotWholeSectorsOrNotThereAreRefused) {
  vctest::TempDir dir;
  const std::string odd = dir / "odd.img";
  writeAll(odd, Bytes(1000, 0x11));
  DiskWiper wiper;
  const auto result = wiper.Wipe(odd, WipeMethod::onePassZeros);
  EXPECT_EQ(result.code, DiskWiper::kNotWholeSectors);
  EXPECT_NE(result.text.find("not a whole number of its sectors"), std::string::npos) << result.text;
  EXPECT_TRUE(readAll(odd) == Bytes(1000, 0x11));
  EXPECT_EQ(DiskWiper().Wipe(dir / "missing.img", WipeMethod::onePassZeros).code, DiskWiper::kOpenFailed);
}

// Through a window of 512- and of 4096-byte sectors, with a chunk that is a
// whole number of sectors and with one that is not (it is cut down to
// whole sectors), every byte of the window holds the pass's stream at its
// own offset.
TEST(DiskWiperSectorTest, EveryByteOfAWindowIsWrittenWhateverItsSectorSize) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  for (uint32_t sector : {512u, 4096u}) {
    for (size_t chunk : {size_t{16 * 1024}, size_t{10000}}) {
      SCOPED_TRACE(std::to_string(sector) + "-byte sectors, chunk " + std::to_string(chunk));
      writeAll(image, Bytes(kImage, 0x5A));
      FileNodes nodes(image, kImage, false, sector);
      DiskWiper::Services services = unguarded(nodes);
      services.chunkBytes = chunk;
      const auto result = DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassRandom);
      ASSERT_TRUE(result.ok()) << result.text;
      EXPECT_EQ(result.bytes, kImage);
      EXPECT_TRUE(readAll(image) == opensslStream(*result.keys[0], kImage));
    }
  }
}

TEST(DiskWiperSectorTest, AWindowThatIsNotWholeSectorsIsRefusedUntouched) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  const size_t size = kImage + 512;  // whole 512-byte sectors, not whole 4096-byte ones
  writeAll(image, Bytes(size, 0x5A));
  FileNodes nodes(image, size, false, 4096);
  DiskWiper::Services services = unguarded(nodes);
  EXPECT_EQ(DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros).code, DiskWiper::kNotWholeSectors);
  EXPECT_TRUE(readAll(image) == Bytes(size, 0x5A));
}

// A loop device of 4096-byte sectors over an image of random bytes (root
// only; skipped where losetup is not allowed). The image is checked byte
// for byte after the device is gone.
TEST(DiskWiperSectorTest, ALoopDeviceOf4096ByteSectorsIsWipedToItsLastByte) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  vctest::TempDir dir;
  const std::string image = dir / "loop.img";
  const size_t size = (8 << 20) + 3 * 4096;  // the 4 MiB chunks end in a short one
  Bytes old(size);
  std::mt19937 random(7);
  for (auto& b : old) b = static_cast<uint8_t>(random());
  writeAll(image, old);
  vctest::LoopDevice loop(image, 4096);
  if (loop.path().empty()) GTEST_SKIP() << "losetup is not allowed here";
  const auto sectorSize = tool({"blockdev", "--getss", loop.path()});
  ASSERT_EQ(sectorSize.out, "4096\n");
  DiskWiper::Services services;
  services.nodes = nullptr;  // a path of this machine, as bench_wipe gives it
  services.guard = [](const vc::DeviceWindow&) { return false; };
  const auto result = DiskWiper(services).Wipe(loop.path(), WipeMethod::onePassRandom);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_EQ(result.bytes, size);
  ASSERT_TRUE(loop.Detach());
  const Bytes after = readAll(image);
  const Bytes want = opensslStream(*result.keys[0], size);
  ASSERT_EQ(after.size(), size);
  size_t differing = 0;
  for (size_t i = 0; i < size; ++i) differing += after[i] != want[i];
  EXPECT_EQ(differing, 0u) << "bytes that do not hold the pass's stream";
}

TEST(RunningSystemGuardTest, TheSystemStoreItsDiskAndTheContainerAreProtected) {
  vc::PlistValue info;
  info.set("DeviceIdentifier", "disk1s1");
  info.set("ParentWholeDisk", "disk1");
  vc::PlistValue store;
  store.set("APFSPhysicalStore", "disk0s2");
  vc::PlistArray stores{store};
  info.set("APFSPhysicalStores", stores);
  const auto ids = RunningSystemGuard::ProtectedIn(info);
  for (const char* id : {"disk0", "disk0s2", "disk1", "disk1s1"}) EXPECT_TRUE(ids.count(id)) << id;
  EXPECT_FALSE(ids.count("disk2"));
}

// Called directly, the engine refuses the running system's disk and its
// store on a machine, and nothing reaches the image.
TEST(DiskWiperMacsimTest, TheRunningSystemsDiskIsRefusedAndUntouched) {
  vctest::MacsimMachine machine;
  const auto system = machine.window("/dev/disk0");
  ASSERT_TRUE(system);
  // No write reaches the image: its change times and its bytes stay.
  struct stat before {}, after {};
  ASSERT_EQ(::stat(system->backingPath.c_str(), &before), 0);
  const size_t sum = checksum(system->backingPath);
  for (const char* target : {"/dev/disk0", "/dev/disk0s2", "/dev/disk1", "/dev/disk1s1"}) {
    SCOPED_TRACE(target);
    const auto result = DiskWiper().Wipe(target, WipeMethod::onePassZeros);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.code == DiskWiper::kRunningSystem || result.code == DiskWiper::kNoTarget) << result.text;
  }
  EXPECT_EQ(DiskWiper().Wipe("/dev/disk0", WipeMethod::tarnwickSecureErase).code, DiskWiper::kRunningSystem);
  ASSERT_EQ(::stat(system->backingPath.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(checksum(system->backingPath), sum);
}

}  // namespace
