/*
 * Wraps POSIX calls so that a file is replaced or read as a whole. write fills a temporary, and
 * only a fully successful fill reaches the rename. read collects chunks until end of file and
 * drops them all on a failure.
 */
#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vc::AtomicFile {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Fills the temporary; closes it in every case.
bool fillAndClose(int fd, std::string_view bytes) {
  // mkostemp creates the file with mode 0600, so the mode is widened here. The fsync comes before
  // the caller's rename, so the target's name does not take over data still unwritten.
  bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool write(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (!fillAndClose(fd, bytes) || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> read(const std::string& path, uint64_t maxBytes, int* error) {
  int failure = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failure = errno;
  std::string out;
  char buf[65536];
  while (fd >= 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    // Checked before appending, so the result never outgrows maxBytes; a file of exactly maxBytes
    // still passes.
    if (n > 0 && out.size() + static_cast<size_t>(n) > maxBytes) failure = EFBIG;
    if (n <= 0 || failure != 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  if (fd >= 0) ::close(fd);
  if (failure == 0) return out;
  if (error) *error = failure;
  return std::nullopt;
}

}  // namespace vc::AtomicFile
