/*
 * Reaches folders and files one name at a time, each relative to the descriptor of the folder
 * above, so a link put in the way makes the open fail. Both public ways to open a path share one
 * walk and differ in whether ".." is let through. Calls that take a name first require it to be a
 * single one, which keeps them inside the held folder.
 */
#include "Platform/FolderFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vc {
namespace {

// O_NOFOLLOW looks at the last name of a path alone, which is why paths are opened name by name.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

FolderFd::FolderFd(FolderFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderFd& FolderFd::operator=(FolderFd&& other) noexcept {
  // The old descriptor moves to `other` and is closed with it; in walk() that is a temporary, gone
  // at the end of the statement.
  std::swap(fd_, other.fd_);
  return *this;
}

FolderFd::~FolderFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderFd::singleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

namespace {

// "/a//b/./c" opens "/", then a, b and c: empty names and "." are skipped. A failed open empties
// `at`, which ends the loop.
FolderFd walk(const std::string& path, bool parents) {
  if (path.empty() || path.front() != '/') return {};
  FolderFd at(::open("/", kFolderFlags));
  for (size_t start = 1; at && start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == ".." && !parents) {
      errno = EINVAL;
      return {};
    }
    at = FolderFd(::openat(at.get(), name.c_str(), kFolderFlags));
  }
  return at;
}

}  // namespace

FolderFd FolderFd::open(const std::string& path) { return walk(path, false); }

FolderFd FolderFd::openWithParents(const std::string& path) { return walk(path, true); }

FolderFd FolderFd::child(const std::string& name) const {
  if (fd_ < 0 || !singleName(name)) return {};
  // An existing name is accepted here; the open below refuses it if it is a link or not a folder.
  if (::mkdirat(fd_, name.c_str(), 0755) != 0 && errno != EEXIST) return {};
  return FolderFd(::openat(fd_, name.c_str(), kFolderFlags));
}

int FolderFd::openFile(const std::string& name, int flags, int mode) const {
  if (fd_ < 0 || !singleName(name)) return -1;
  // Without O_NONBLOCK, opening a FIFO could wait for its other end before fstat can turn it away.
  int fd = ::openat(fd_, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool FolderFd::replaceFile(const std::string& name, const std::string& bytes) const {
  if (!singleName(name)) return false;
  const std::string temporary = "." + name + ".new";
  ::unlinkat(fd_, temporary.c_str(), 0);
  int fd = openFile(temporary, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, and fsync comes before the rename, so `name` is replaced only
  // by complete bytes.
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ::close(fd);
  ok = ok && ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0;
  if (!ok) ::unlinkat(fd_, temporary.c_str(), 0);
  return ok;
}

bool FolderFd::removeFile(const std::string& name) const {
  return fd_ >= 0 && singleName(name) && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

std::string FolderFd::procPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::optional<std::vector<std::string>> FolderFd::namesIn(int fd) {
  const int copy = ::dup(fd);  // closedir closes its own descriptor, never the caller's
  if (copy < 0) return std::nullopt;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vc
