/*
 * Builds a loop device that a forked child keeps open, and a tmpfs that can be shrunk to its used
 * blocks. The constructor attaches the device, limits its request size, forks the child and waits
 * for its one-byte answer; a failure on the way leaves watcher_ at -1, so ok() is false. backing()
 * and device() then read the same offsets through the image file and through the loop node. Detach
 * undoes the steps in order: node ownership, child, loop device.
 */
#include "support/WatchedTarget.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vctest {

namespace {

// Each page reaches the backing as a request of its own: a request that the
// backing took only in part (its first page written, the rest refused for
// want of room) is reported done by some kernels, its failed pages lost
// without a word, which no writer above could see.
bool onePagePerRequest(const std::string& device) {
  const std::string name = device.substr(device.rfind('/') + 1);
  const vc::UniqueFd limit(::open(("/sys/block/" + name + "/queue/max_sectors_kb").c_str(), O_WRONLY | O_CLOEXEC));
  // For /dev/loop7 this writes 4 to /sys/block/loop7/queue/max_sectors_kb, which caps a request at
  // 4 KiB, one page of that size.
  return limit && ::write(limit.get(), "4", 1) == 1;
}

}  // namespace

WatchedLoop::WatchedLoop(const std::string& image, uint32_t sectorSize) : image_(image), loop_(image, sectorSize) {
  if (loop_.path().empty() || !onePagePerRequest(loop_.path())) return;
  int ready[2], hold[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(hold, O_CLOEXEC) != 0) {
    ::close(ready[0]), ::close(ready[1]);
    return;
  }
  const std::string device = loop_.path();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls a forked child of a threaded process may make.
    ::close(ready[0]), ::close(hold[1]);
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    const char opened = fd >= 0 ? 1 : 0;
    (void)!::write(ready[1], &opened, 1);
    char c;
    // No byte is sent on this pipe: read returns 0 once its last write end closes. The child
    // closed its own copy above, or it would wait for itself.
    while (::read(hold[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]), ::close(hold[0]);
  hold_.reset(hold[1]);
  char opened = 0;
  // The parent's copy of the write end is closed by now, so a child that ends without answering
  // gives end of file here, not an endless wait.
  const bool told = pid > 0 && ::read(ready[0], &opened, 1) == 1;
  ::close(ready[0]);
  watcher_ = pid;
  if (!told || !opened) endWatcher();
}

void WatchedLoop::endWatcher() {
  hold_.reset();
  // The pipe has to close before this wait, or the child would stay in its read and waitpid would
  // not return.
  if (watcher_ > 0) ::waitpid(watcher_, nullptr, 0);
  watcher_ = -1;
}

namespace {

std::string readFully(int fd, uint64_t offset, size_t length) {
  std::string bytes(length, '\0');
  size_t done = 0;
  while (fd >= 0 && done < length) {
    const ssize_t n = ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    // On end of file or an error the string comes back shorter than length.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

std::string WatchedLoop::backing(uint64_t offset, size_t length) const {
  const vc::UniqueFd fd(::open(image_.c_str(), O_RDONLY | O_CLOEXEC));
  return readFully(fd.get(), offset, length);
}

std::string WatchedLoop::device(uint64_t offset, size_t length) const {
  const vc::UniqueFd fd(::open(loop_.path().c_str(), O_RDONLY | O_CLOEXEC));
  return readFully(fd.get(), offset, length);
}

bool WatchedLoop::HandTo(uid_t uid, gid_t gid) {
  struct stat st {};
  if (!ok() || ::stat(loop_.path().c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  // Kept from the first call only: on a second HandTo, st already names the user of the first.
  if (!handedFrom_) handedFrom_ = st;
  return ::chown(loop_.path().c_str(), uid, gid) == 0 && ::chmod(loop_.path().c_str(), 0600) == 0;
}

bool WatchedLoop::giveBack() {
  if (!handedFrom_) return true;
  const struct stat was = *handedFrom_;
  handedFrom_.reset();
  return ::chown(loop_.path().c_str(), was.st_uid, was.st_gid) == 0 &&
         ::chmod(loop_.path().c_str(), was.st_mode & 07777) == 0;
}

bool WatchedLoop::Detach() {
  const bool givenBack = giveBack();
  endWatcher();
  return loop_.Detach() && givenBack;
}

ShortOfRoom::ShortOfRoom(uint64_t bytes) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/short-of-room.XXXXXX";
  if (!::mkdtemp(pattern.data())) return;
  folder_ = pattern;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool ShortOfRoom::NoMoreRoom() {
  if (!mounted_) return false;
  const std::string filler = folder_ + "/filler";
  const vc::UniqueFd fd(::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const std::string page(4096, 'f');
  if (!fd || ::write(fd.get(), page.data(), page.size()) != static_cast<ssize_t>(page.size())) return false;
  struct statfs fs {};
  if (::statfs(folder_.c_str(), &fs) != 0) return false;
  // With 256 blocks of 4096 bytes and 253 free, used is 3 * 4096 = 12288, and the remount sets
  // that size.
  const uint64_t used = static_cast<uint64_t>(fs.f_blocks - fs.f_bfree) * static_cast<uint64_t>(fs.f_bsize);
  const std::string options = "size=" + std::to_string(used);
  return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

ShortOfRoom::~ShortOfRoom() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

}  // namespace vctest
