/*
 * Provides the BitLocker test images and small hash and hex helpers. An archive is unpacked under
 * the build tree when its stamp has changed, its images.conf is parsed into FixtureImage records,
 * and function-local statics keep the results for the life of the process. A file lock lets
 * several test processes share the unpacked folder.
 */
#include "BitLockerFixtures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <mbedtls/sha256.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "FuncLayer/DiskImage.h"

namespace vctest::bitlocker {

namespace fs = std::filesystem;

namespace {
// `name`.tar.xz of tests/data/bitlocker, which unpacks to the folder `name`.
std::string archiveOf(const std::string& name) { return VC_SOURCE_DIR "/tests/data/bitlocker/" + name + ".tar.xz"; }

// The archive's size and time: a changed archive is unpacked again.
std::string archiveStamp(const std::string& archive) {
  struct stat st {};
  // A missing archive gives an empty stamp, which unpack() treats as out of date.
  if (::stat(archive.c_str(), &st) != 0) return {};
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec);
}

// A file that cannot be opened reads as empty, so a missing stamp file never equals a real stamp.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unpacks into a fresh folder beside the target, then renames it into place,
// so a reader never sees half an archive.
std::string unpack(const std::string& name) {
  const std::string archive = archiveOf(name);
  const std::string root = fs::weakly_canonical(fs::path(VC_BIN_DIR) / ".." / "test-data" / "bitlocker");
  fs::create_directories(root);
  const std::string target = root + "/" + name;
  const std::string stampFile = target + ".stamp";
  const std::string stamp = archiveStamp(archive);
  // The lock file lies beside the targets, not inside one, because the target folder is itself
  // removed and replaced.
  const int lock = ::open((root + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return {};
  // Tested only once the lock is held: a process that waited finds the finished folder and skips
  // the work.
  if (stamp.empty() || readText(stampFile) != stamp || !fs::exists(target + "/" + name + "/images.conf")) {
    const std::string fresh = target + ".unpacking";
    // Clears what an interrupted run may have left behind.
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    ToolResult r = runTool({"tar", "-xJf", archive, "-C", fresh});
    if (r.status == 0) {
      for (const auto& f : fs::recursive_directory_iterator(fresh)) {
        // The images are shared by all tests, so they are made read-only; a test that changes one
        // needs its own copy.
        if (f.is_regular_file()) fs::permissions(f.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      }
      // A rename cannot replace a folder that has contents, so the old one goes first.
      fs::remove_all(target);
      fs::rename(fresh, target);
      // Written last: if the run stops before this, the old stamp remains and the next run unpacks
      // again.
      std::ofstream(stampFile) << stamp;
    }
  }
  ::close(lock);
  return target + "/" + name;
}

// Each [name] line starts a record and the KEY=value lines after it fill that record. Unknown keys
// are ignored, and missing ones leave their field empty.
std::vector<FixtureImage> readConf(const std::string& dir) {
  std::vector<FixtureImage> out;
  std::istringstream conf(readText(dir + "/images.conf"));
  std::string line;
  while (std::getline(conf, line)) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      out.push_back({line.substr(1, line.size() - 2), "", "", "", "", "", ""});
      out.back().path = dir + "/" + out.back().name + ".img";
      continue;
    }
    // Splits at the first equals sign, so PW=a=b gives the password a=b.
    const auto eq = line.find('=');
    if (out.empty() || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    FixtureImage& f = out.back();
    if (key == "CIPHER") f.cipher = value;
    if (key == "PW") f.password = value;
    if (key == "RP") f.recovery = value;
    if (key == "UUID") f.uuid = value;
    if (key == "SHA256SUM") f.sha256 = value;
  }
  return out;
}
}  // namespace

const std::string& fixtureDir() {
  static const std::string dir = unpack("bitlocker-images");
  EXPECT_TRUE(fs::exists(dir + "/images.conf")) << "BitLocker fixtures not unpacked from " << archiveOf("bitlocker-images");
  return dir;
}

const std::vector<FixtureImage>& fixtureImages() {
  static const std::vector<FixtureImage> images = readConf(fixtureDir());
  return images;
}

const FixtureImage& pausedFixture() {
  static const FixtureImage image = [] {
    const std::string dir = unpack("bitlocker-paused");
    const auto images = readConf(dir);
    EXPECT_EQ(images.size(), 1u) << "BitLocker fixture not unpacked from " << archiveOf("bitlocker-paused");
    return images.empty() ? FixtureImage{} : images.front();
  }();
  return image;
}

// The reference stays valid until the program ends. An unknown name records a test failure and
// yields an empty record instead of stopping the test.
const FixtureImage& fixture(const std::string& name) {
  for (const auto& f : fixtureImages()) {
    if (f.name == name) return f;
  }
  static const FixtureImage none{};
  ADD_FAILURE() << "no fixture " << name;
  return none;
}

std::string startupKeyPath() { return fixtureDir() + "/4381F759-C4F8-4DE0-BB61-FC33A831BDA5.BEK"; }

std::string toHex(const void* data, size_t length) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}

std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Takes whole pairs, so "abc" gives the single byte 0xab and the odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string sha256File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  mbedtls_sha256_context ctx;
  mbedtls_sha256_init(&ctx);
  // The 0 selects SHA-256 rather than SHA-224.
  mbedtls_sha256_starts_ret(&ctx, 0);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    // The last read usually falls short of the buffer, so only the count actually read is hashed.
    // A file that cannot be opened yields the hash of empty input.
    mbedtls_sha256_update_ret(&ctx, reinterpret_cast<const uint8_t*>(buffer.data()), size_t(in.gcount()));
  }
  uint8_t digest[32];
  mbedtls_sha256_finish_ret(&ctx, digest);
  mbedtls_sha256_free(&ctx);
  return toHex(digest, 32);
}

}  // namespace vctest::bitlocker
