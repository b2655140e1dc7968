/*
 * Creates a uniquely named file, extends it without writing data and closes it, leaving callers a
 * path to open. The process id put into the name by the constructor is what the cleanup later
 * parses and probes to spot leftovers.
 */
#include "image/ScratchFile.h"

#include <filesystem>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace macsim {
namespace {

constexpr char kPrefix[] = "scratch-";

// The process a scratch file name belongs to; 0 when the name holds none.
pid_t ownerOf(const char* name) {
  // -1 marks a foreign name, which removeAbandoned skips; 0 does not protect an entry:
  // "scratch-812-ab" gives 812, "scratch-x" gives 0 and is deleted.
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  char* end = nullptr;
  long pid = std::strtol(name + sizeof kPrefix - 1, &end, 10);
  return end && *end == '-' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 only probes; EPERM means the process exists under another user.
bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

ScratchFile::ScratchFile(const std::string& folder, uint64_t size) {
  ::mkdir(folder.c_str(), 0755);
  std::string pattern = folder + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error_ = errno;
    return;
  }
  bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  // Saved before close and unlink can overwrite errno.
  if (!sized) error_ = errno;
  ::close(fd);
  if (sized) path_ = pattern;
  else ::unlink(pattern.c_str());
}

ScratchFile::~ScratchFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void ScratchFile::removeAbandoned(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (dirent* entry = ::readdir(dir.get())) {
    pid_t owner = ownerOf(entry->d_name);
    if (owner < 0 || alive(owner)) continue;
    // A folder is a staged copy (createinstallmedia); it goes whole.
    if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
      std::error_code ec;
      std::filesystem::remove_all(folder + "/" + entry->d_name, ec);
    }
  }
}

}  // namespace macsim
