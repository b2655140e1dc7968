/*
 * Turns device names of the simulated machine into bytes and records a test can check. The window
 * functions ask the machine for a device's backing file, offset and length and read that file
 * directly; without a window they record a failure and return an empty string. extractWindow saves
 * such bytes as a file, which host can then hand to a real tool. The checks here do not stop the
 * calling test.
 */
#include "Helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace macsimtest {

vc::PlistValue plistOf(const vc::ProcessResult& result) {
  auto value = vc::Plist::parse(result.out);
  EXPECT_TRUE(value.has_value()) << "not a property list: " << result.out << result.err;
  return value.value_or(vc::PlistValue());
}

vc::ProcessResult host(const std::string& program, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  // The C locale keeps messages untranslated, since tests search them for fixed English text.
  spec.extraEnv = {"LC_ALL=C"};
  spec.timeout = std::chrono::minutes(2);
  return vc::ProcessRunner::shared().run(spec);
}

std::string windowBytes(const vctest::MacsimMachine& m, const std::string& devicePath) {
  auto w = m.window(devicePath);
  EXPECT_TRUE(w.has_value()) << devicePath;
  if (!w) return {};
  std::ifstream in(w->backingPath, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(w->offset));
  std::string bytes(w->length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(static_cast<uint64_t>(in.gcount()), w->length);
  return bytes;
}

std::string windowDigest(const vctest::MacsimMachine& m, const std::string& devicePath) {
  auto w = m.window(devicePath);
  EXPECT_TRUE(w.has_value()) << devicePath;
  if (!w) return {};
  int fd = ::open(w->backingPath.c_str(), O_RDONLY | O_CLOEXEC);
  constexpr uint64_t kBlock = 1 << 20;
  std::string block(kBlock, '\0'), digest;
  for (uint64_t at = 0; at < w->length; at += kBlock) {
    uint64_t n = std::min(kBlock, w->length - at);
    // SEEK_DATA gives the next offset holding data, or -1 when none follows. The block is a hole
    // if that offset is at or past its end; a partly filled block is read in full.
    off_t data = ::lseek(fd, static_cast<off_t>(w->offset + at), SEEK_DATA);
    bool hole = data < 0 || static_cast<uint64_t>(data) >= w->offset + at + n;
    // Zeroed each round, so a hole hashes as zeros and not as the previous block, and matches a
    // block of written zeros.
    block.assign(n, '\0');
    if (!hole) {
      EXPECT_EQ(::pread(fd, block.data(), n, static_cast<off_t>(w->offset + at)), static_cast<ssize_t>(n));
    }
    digest += std::to_string(std::hash<std::string>{}(block)) + ",";
  }
  ::close(fd);
  return digest;
}

std::string windowPrefix(const vctest::MacsimMachine& m, const std::string& devicePath, size_t bytes) {
  auto w = m.window(devicePath);
  EXPECT_TRUE(w.has_value()) << devicePath;
  if (!w) return {};
  std::ifstream in(w->backingPath, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(w->offset));
  // Cut to the window's length, so a short window never yields bytes of its neighbour.
  std::string out(std::min<uint64_t>(bytes, w->length), '\0');
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  return out;
}

std::string extractWindow(const vctest::MacsimMachine& m, const std::string& devicePath, const std::string& file) {
  std::string bytes = windowBytes(m, devicePath);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

nlohmann::json partitionRecord(const vctest::MacsimMachine& m, const std::string& id) {
  const nlohmann::json machine = m.machine();  // the loop must not outlive it
  for (const auto& d : machine["disks"]) {
    for (const auto& p : d["partitions"]) {
      // Disk id "disk4" and index 2 make "disk4s2".
      if (d["id"].get<std::string>() + "s" + std::to_string(p["index"].get<int>()) == id) return p;
    }
  }
  return nullptr;
}

}  // namespace macsimtest
