#include "Platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/SecretText.h"
#include "Platform/UniqueFd.h"

namespace vc::RegularFile {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

Read readAll(int fd, uint64_t maxBytes, std::string& out, const std::atomic<bool>* cancelled) {
  // The file may be a key: no copy of its bytes is left behind, neither in
  // the chunk buffer nor in a buffer the text outgrows.
  char buffer[kChunk];
  struct WipeOnExit {
    char* data;
    ~WipeOnExit() { wipe(data, kChunk); }
  } wipeBuffer{buffer};
  for (;;) {
    if (cancelled && *cancelled) return Read::cancelled;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::failed;
    if (n == 0) return Read::ok;
    // A file that grew past the limit since it was measured is too large too.
    if (out.size() + size_t(n) > maxBytes) return Read::tooLarge;
    if (out.size() + size_t(n) > out.capacity()) {
      std::string larger;
      larger.reserve(std::max(out.capacity() * 2, out.size() + size_t(n)));
      larger.append(out);
      wipe(out);
      out.swap(larger);
    }
    out.append(buffer, size_t(n));
  }
}

Read readOpened(int opened, uint64_t maxBytes, std::string& out, const std::atomic<bool>* cancelled) {
  out.clear();
  const UniqueFd fd(opened);
  if (!fd) return Read::failed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Read::failed;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return Read::failed;
  }
  if (uint64_t(st.st_size) > maxBytes) return Read::tooLarge;
  out.reserve(size_t(st.st_size));
  const Read result = readAll(fd.get(), maxBytes, out, cancelled);
  if (result != Read::ok) wipe(out);
  return result;
}

}  // namespace

Read read(const std::string& path, uint64_t maxBytes, std::string& out, const std::atomic<bool>* cancelled) {
  return readOpened(::open(path.c_str(), kFlags), maxBytes, out, cancelled);
}

Read readAt(int folder, const std::string& name, uint64_t maxBytes, std::string& out) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    out.clear();
    errno = EINVAL;
    return Read::failed;
  }
  return readOpened(::openat(folder, name.c_str(), kFlags), maxBytes, out, nullptr);
}

}  // namespace vc::RegularFile
