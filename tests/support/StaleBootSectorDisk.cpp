#include "support/StaleBootSectorDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace vctest {
namespace {

constexpr size_t kKeptBootBytes = 446;

void run(const std::vector<std::string>& argv, const std::string& input = {}) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  if (!input.empty()) spec.stdinData = input;
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ASSERT_TRUE(r.ok()) << argv.at(0) << ": " << r.out << r.err;
}

// Writes `bytes` at `offset` of `path` without truncating it.
void patch(const std::string& path, uint64_t offset, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr) << path;
  const bool ok = std::fseek(f, long(offset), SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  ASSERT_TRUE(ok) << path;
}

}  // namespace

void formatWholeDiskFat32(const std::string& image, uint64_t bytes) {
  run({"truncate", "-s", std::to_string(bytes), image});
  run({"mkfs.fat", "-F", "32", "-n", "OLDFAT", image});
  TempDir dir;
  writeFile(dir / "old.txt", "a file of the disk's former FAT32 volume\n");
  run({"mcopy", "-i", image, dir / "old.txt", "::old.txt"});
}

StaleBootSectorDisk partitionBesideBootSector(const std::string& image) {
  StaleBootSectorDisk disk;
  std::string boot(kKeptBootBytes, '\0');
  std::ifstream(image, std::ios::binary).read(boot.data(), long(boot.size()));
  const uint64_t start = StaleBootSectorDisk::kPartitionSector;
  run({"sfdisk", "--quiet", "--no-reread", "--no-tell-kernel", "--wipe", "never", image},
      "start=" + std::to_string(start) + ", type=7\n");
  const uint64_t bytes = std::filesystem::file_size(image);
  TempDir dir;
  const std::string ntfs = dir / "ntfs.img";
  run({"truncate", "-s", std::to_string(bytes - start * 512), ntfs});
  run({"mkntfs", "-F", "-Q", "-q", "-L", "NEWNTFS", "-p", std::to_string(start), ntfs});
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "file" + std::to_string(i) + ".txt";
    std::string content;
    for (int line = 0; line < 40 * i; ++line) content += name + " line " + std::to_string(line) + "\n";
    writeFile(dir / name, content);
    run({"ntfscp", "-q", ntfs, dir / name, name});
    disk.files.emplace_back(name, content);
  }
  // The partition's bytes are the new volume's alone: its zeros too, so the
  // area is emptied first and only the rest is written.
  const std::string offset = std::to_string(start * 512), length = std::to_string(bytes - start * 512);
  run({"fallocate", "--punch-hole", "--offset", offset, "--length", length, image});
  run({"dd", "if=" + ntfs, "of=" + image, "bs=1M", "seek=" + offset, "oflag=seek_bytes", "conv=notrunc,sparse",
       "status=none"});
  // Whatever the partitioning tool kept, the old boot sector stands in front
  // of the table.
  patch(image, 0, boot);
  return disk;
}

StaleBootSectorDisk makeStaleBootSectorDisk(const std::string& image, uint64_t bytes) {
  formatWholeDiskFat32(image, bytes);
  return partitionBesideBootSector(image);
}

}  // namespace vctest
