// Disk images for the raw-disk tests: sparse files made and read back by the
// real partitioning and formatting tools, plus byte-level patching.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vctest {

struct ToolResult {
  int status = -1;
  std::string out;  // standard output and error
};

// Runs argv (no shell interpretation of the arguments); `input` is fed to
// the tool's standard input.
ToolResult runTool(const std::vector<std::string>& argv, const std::string& input = "");

// A sparse file of `bytes` bytes.
void makeSparse(const std::string& path, uint64_t bytes);
// Copies a sparse file, keeping its holes.
void copySparse(const std::string& from, const std::string& to);
// The partitioning tools sync the whole machine on every run, which is slow:
// an image is made once per test process by `make` on a sparse file of
// `bytes` bytes and copied to `dest` for every test that asks for `key`.
void fromTemplate(const std::string& key, uint64_t bytes,
                  const std::function<void(const std::string&)>& make, const std::string& dest);
void writeAt(const std::string& path, uint64_t offset, const std::string& bytes);
std::string readAt(const std::string& path, uint64_t offset, size_t length);

// `sfdisk --json` of the image, its "partitiontable" object.
nlohmann::json sfdiskTable(const std::string& path);
// A 32 MiB MBR disk made by sfdisk: an extended partition at sector 2048 with
// logical partitions 5 (type 83 at 2050), 6 (type 0 at 3000) and 7 (type 7 at
// 4000), 50 sectors each. Their extended boot records lie at kChainEbrs.
inline constexpr uint64_t kChainEbrs[] = {2048, 2999, 3999};
void makeEbrChainDisk(const std::string& path);
// The number at the end of an sfdisk node name ("/tmp/x/disk.img5" -> 5).
uint32_t nodeNumber(const std::string& node);

// Little-endian field access inside a byte string.
uint32_t le32(const std::string& bytes, size_t at);
uint64_t le64(const std::string& bytes, size_t at);
void putLe32(std::string& bytes, size_t at, uint32_t value);
void putLe64(std::string& bytes, size_t at, uint64_t value);

}  // namespace vctest
