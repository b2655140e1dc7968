// fuzz_replay TARGET FOLDER: runs one fuzz target's entry over every file of
// its corpus folder (seeds and every crash file found), so they stay part of
// the ordinary suite, built by any compiler. Exits 0 when every file ran; a
// fault the target finds ends the process as it would end the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define VC_FUZZ_TARGET(name) extern "C" int name##_entry(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef VC_FUZZ_TARGET

namespace {

struct Target {
  const char* name;
  int (*entry)(const uint8_t*, size_t);
};

const Target kTargets[] = {
#define VC_FUZZ_TARGET(name) {#name, name##_entry},
#include "fuzz_targets.inc"
#undef VC_FUZZ_TARGET
};

bool readWhole(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  out.resize(size);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET FOLDER\n");
    return 2;
  }
  const Target* target = nullptr;
  for (const Target& t : kTargets) {
    if (std::strcmp(t.name, argv[1]) == 0) target = &t;
  }
  if (!target) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2], ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (ec || files.empty()) {
    std::fprintf(stderr, "fuzz_replay: no corpus in %s\n", argv[2]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  for (const auto& file : files) {
    if (!readWhole(file, bytes)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.c_str());
      return 1;
    }
    std::printf("%s\n", file.filename().c_str());
    std::fflush(stdout);
    target->entry(bytes.data(), bytes.size());
  }
  std::printf("%s: %zu inputs\n", target->name, files.size());
  return 0;
}
