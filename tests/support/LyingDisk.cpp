/*
 * Sets up disks that misbehave, with the help of child processes. LyingDisk starts the serving
 * program, waits until its file appears at full size, and puts a loop device over it; MappedPages
 * forks a child that pins device pages until a pipe closes. A setup step that fails ends the
 * constructor early, and the destructors undo only what was reached.
 */
#include "support/LyingDisk.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace vctest {
namespace {

using namespace std::chrono_literals;

// `pid` ended within `limit`, or is ended then.
void reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

LyingDisk::LyingDisk(const std::string& image, uint64_t from, uint64_t length, Fault fault) : image_(image) {
  std::string folder = image + ".served.XXXXXX";
  if (!::mkdtemp(folder.data())) return;
  folder_ = folder;
  const std::string program = std::string(VC_BIN_DIR) + "/vc-lying-disk";
  std::vector<std::string> argText = {program, image, folder_, std::to_string(from), std::to_string(length)};
  if (fault == Fault::Unreadable) argText.push_back("unreadable");
  std::vector<char*> argv;
  // Pointers are taken only once argText is complete, since a later push_back could move the
  // strings.
  for (auto& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&server_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    server_ = -1;
    return;
  }
  struct stat image_st {}, served {};
  const std::string disk = folder_ + "/disk";
  ::stat(image.c_str(), &image_st);
  const auto end = std::chrono::steady_clock::now() + 10s;
  // The right size shows that the file is being served; the wait also ends after 10 seconds or
  // once the server has exited.
  while (::stat(disk.c_str(), &served) != 0 || served.st_size != image_st.st_size) {
    if (std::chrono::steady_clock::now() >= end || ::waitpid(server_, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(10ms);
  }
  loop_ = std::make_unique<WatchedLoop>(disk, 512);
}

// Taken down in reverse order: the loop device goes first because it keeps the served file in use,
// then the mount, then the server, which is killed if it has not ended within 5 seconds. A failed
// unmount is retried as a lazy one.
LyingDisk::~LyingDisk() {
  if (loop_) loop_->Detach();
  loop_.reset();
  if (!folder_.empty() && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
  if (server_ > 0) reap(server_, 5000ms);
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

MappedPages::MappedPages(const std::string& device, uint64_t offset, uint64_t length) {
  int ready[2], hold[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(hold, O_CLOEXEC) != 0) {
    ::close(ready[0]), ::close(ready[1]);
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls a forked child of a threaded process may make.
    ::close(ready[0]), ::close(hold[1]);
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    void* at = fd >= 0 ? ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset)) : MAP_FAILED;
    char mapped = 0;
    if (at != MAP_FAILED && ::mlock(at, length) == 0) {
      volatile const char* p = static_cast<const char*>(at);
      // Touches each 4096-byte page; the volatile pointer keeps these reads from being optimized
      // away.
      for (uint64_t i = 0; i < length; i += 4096) mapped ^= p[i];
      mapped = 1;
    }
    (void)!::write(ready[1], &mapped, 1);
    char c;
    // Blocks until the parent closes its end of the pipe, or dies, which closes it too.
    while (::read(hold[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]), ::close(hold[0]);
  hold_.reset(hold[1]);
  char mapped = 0;
  // With the parent's copy of the write end closed, a child that dies early gives end of file here
  // instead of a hang.
  const bool told = pid > 0 && ::read(ready[0], &mapped, 1) == 1;
  ::close(ready[0]);
  mapper_ = pid;
  if (!told || mapped != 1) {
    // Must come before waitpid: the child exits only once this end is closed.
    hold_.reset();
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    mapper_ = -1;
  }
}

MappedPages::~MappedPages() {
  hold_.reset();
  if (mapper_ > 0) ::waitpid(mapper_, nullptr, 0);
}

}  // namespace vctest
