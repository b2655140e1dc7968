// Files for the copy benchmarks: sparse images, incompressible data, and
// the data of one image written into another, holes kept.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr uint64_t kMiB = 1 << 20;

inline bool makeSparse(const std::string& path, uint64_t bytes) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  const bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

inline bool writeRandomFile(const std::string& path, uint64_t bytes, uint32_t seed) {
  std::mt19937_64 gen(seed);
  std::vector<uint64_t> block(kMiB / 8);
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  for (uint64_t done = 0; ok && done < bytes; done += kMiB) {
    for (uint64_t& w : block) w = gen();
    ok = ::write(fd, block.data(), kMiB) == static_cast<ssize_t>(kMiB);
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

// Copies the data of `from` (holes stay holes) into `to` at `offset`.
inline bool embed(const std::string& from, const std::string& to, uint64_t offset) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> buf(4 * kMiB);
  const off_t size = ok ? ::lseek(in, 0, SEEK_END) : 0;
  for (off_t at = ok ? ::lseek(in, 0, SEEK_DATA) : -1; ok && at >= 0 && at < size;) {
    const off_t hole = ::lseek(in, at, SEEK_HOLE);
    for (off_t pos = at; ok && pos < hole;) {
      const ssize_t n = ::pread(in, buf.data(), std::min<off_t>(buf.size(), hole - pos), pos);
      ok = n > 0 && ::pwrite(out, buf.data(), static_cast<size_t>(n), pos + static_cast<off_t>(offset)) == n;
      pos += n;
    }
    at = ::lseek(in, hole, SEEK_DATA);
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return ok;
}

// A fresh sparse target (the same file, so whoever has it attached keeps
// it), with earlier copies' dirty pages already on disk.
inline void freshTarget(const std::string& dir, const std::string& target, uint64_t bytes) {
  makeSparse(target, bytes);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

inline std::string selfPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

inline double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
