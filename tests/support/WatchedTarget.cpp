#include "support/WatchedTarget.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vctest {

WatchedLoop::WatchedLoop(const std::string& image, uint32_t sectorSize) : image_(image), loop_(image, sectorSize) {
  if (!loop_.path().empty()) watcher_.reset(::open(loop_.path().c_str(), O_RDONLY | O_CLOEXEC));
}

std::string WatchedLoop::backing(uint64_t offset, size_t length) const {
  std::string bytes(length, '\0');
  const vc::UniqueFd fd(::open(image_.c_str(), O_RDONLY | O_CLOEXEC));
  size_t done = 0;
  while (fd && done < length) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

bool WatchedLoop::Detach() {
  watcher_.reset();
  return loop_.Detach();
}

ShortOfRoom::ShortOfRoom(uint64_t bytes) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/short-of-room.XXXXXX";
  if (!::mkdtemp(pattern.data())) return;
  folder_ = pattern;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

ShortOfRoom::~ShortOfRoom() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

}  // namespace vctest
