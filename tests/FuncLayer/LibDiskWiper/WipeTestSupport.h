// Helpers of the wiper's tests: a device path that reaches one image file
// with the sector size a test gives, whole-file reads and writes, outside
// tools, and openssl's AES-128-CTR stream as the oracle of a random pass.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "FuncLayer/LibDiskWiper/WipeStream.h"
#include "Platform/DeviceNodes.h"
#include "Platform/ProcessRunner.h"

namespace wipetest {

using Bytes = std::vector<uint8_t>;

// "/dev/disk9" is `path`, `length` bytes long, in sectors of `blockSize`.
class FileNodes : public vc::DeviceNodes {
 public:
  FileNodes(std::string path, uint64_t length, bool blockDevice = false, uint32_t blockSize = 0)
      : path_(std::move(path)), length_(length), block_(blockDevice), blockSize_(blockSize) {}
  std::optional<vc::DeviceWindow> resolve(std::string_view devicePath) const override {
    if (devicePath != "/dev/disk9") return std::nullopt;
    vc::DeviceWindow w;
    w.identifier = w.wholeDisk = "disk9";
    w.backingPath = path_;
    w.isBlockDevice = block_;
    w.length = length_;
    w.blockSize = blockSize_;
    return w;
  }

 private:
  std::string path_;
  uint64_t length_;
  bool block_;
  uint32_t blockSize_;
};

// The wiper's services over `nodes`, no target taken for the running system's.
inline DiskWiper::Services unguarded(const vc::DeviceNodes& nodes) {
  DiskWiper::Services services;
  services.nodes = &nodes;
  services.guard = [](const vc::DeviceWindow&) { return false; };
  return services;
}

inline Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline vc::ProcessResult tool(const std::vector<std::string>& argv, size_t maxOutput = 0) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  if (maxOutput) spec.maxOutputBytes = maxOutput;
  return vc::ProcessRunner::shared().run(spec);
}

// The independent oracle for a random pass.
inline Bytes opensslStream(const WipeStream::Key& key, size_t length) {
  vc::ProcessSpec spec;
  spec.program = "/usr/bin/openssl";
  spec.args = {"enc", "-aes-128-ctr", "-K", WipeStream::Hex(key), "-iv", std::string(32, '0')};
  spec.stdinData = std::string(length, '\0');
  spec.maxOutputBytes = length + 4096;
  const auto result = vc::ProcessRunner::shared().run(spec);
  EXPECT_TRUE(result.ok()) << result.err;
  return Bytes(result.out.begin(), result.out.end());
}

}  // namespace wipetest
