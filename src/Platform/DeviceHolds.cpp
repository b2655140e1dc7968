#include "Platform/DeviceHolds.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/RootState.h"

namespace vc::DeviceHolds {
namespace {

constexpr int kNoticeSignal = SIGURG;

std::string nameOf(dev_t rdev) { return std::to_string(::major(rdev)) + "-" + std::to_string(::minor(rdev)); }

// The device's file in root's folder, made when missing; -1 when it cannot be.
int lockFile(dev_t rdev, int flags) {
  const FolderFd folder = RootState::devices();
  return folder ? folder.openFile(nameOf(rdev), flags | O_CREAT, 0600) : -1;
}

// The folder of the device's holders, each a file named by its pid.
FolderFd holders(dev_t rdev) {
  const FolderFd folder = RootState::devices();
  return folder ? folder.child(nameOf(rdev) + ".holders") : FolderFd();
}

bool lockNow(int fd, int how) {
  int r;
  while ((r = ::flock(fd, how | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

uint64_t generationOf(int fd) {
  uint64_t value = 0;
  return ::pread(fd, &value, sizeof value, 0) == static_cast<ssize_t>(sizeof value) ? value : 0;
}

// The process's start, in clock ticks since boot ("" when it is gone): with
// its pid, it names one process, whatever later takes the same pid.
std::string startOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return field;
  }
  return {};
}

// The notice every hold of this process shares, set up once.
std::atomic<int> noticeFd{-1};

void onNotice(int) {
  const int saved = errno;
  const int fd = noticeFd.load();
  const uint64_t one = 1;
  if (fd >= 0 && ::write(fd, &one, sizeof one) < 0) {
  }
  errno = saved;
}

int notices() {
  static std::once_flag once;
  std::call_once(once, [] {
    noticeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction told {};
    told.sa_handler = onNotice;
    told.sa_flags = SA_RESTART;
    sigemptyset(&told.sa_mask);
    if (noticeFd >= 0) ::sigaction(kNoticeSignal, &told, nullptr);
  });
  return noticeFd.load();
}

// It has ended, reaped or not (a zombie keeps its pid and its start).
bool exited(int pidfd) {
  pollfd ended{pidfd, POLLIN, 0};
  return ::poll(&ended, 1, 0) == 1;
}

// The holders `folder` names that still run, each as a pidfd; a name left
// by a process that is gone (ended, or its pid now another's) is taken away.
std::vector<UniqueFd> liveHolders(const FolderFd& folder) {
  std::vector<UniqueFd> live;
  const auto names = folder ? FolderFd::namesIn(folder.get()) : std::nullopt;
  for (const std::string& name : names.value_or(std::vector<std::string>())) {
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    const UniqueFd entry(folder.openFile(name, O_RDONLY));
    char recorded[32] = {};
    if (*end != '\0' || pid <= 0 || !entry || ::read(entry.get(), recorded, sizeof recorded - 1) <= 0) continue;
    // Opened first, then compared: the pidfd names the process whose start was read.
    UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
    if (!process || startOf(static_cast<pid_t>(pid)) != recorded || exited(process.get())) {
      folder.removeFile(name);
      continue;
    }
    live.push_back(std::move(process));
  }
  return live;
}

// Tells every holder of `rdev` that still runs.
void tellHolders(dev_t rdev) {
  for (const UniqueFd& process : liveHolders(holders(rdev))) {
    ::syscall(SYS_pidfd_send_signal, process.get(), kNoticeSignal, nullptr, 0);
  }
}

}  // namespace

std::optional<Hold> Hold::take(dev_t rdev) {
  Hold h;
  h.rdev_ = rdev;
  h.lock_.reset(lockFile(rdev, O_RDONLY));
  h.listed_ = holders(rdev);
  liveHolders(h.listed_);  // what a crash left named goes
  const std::string self = std::to_string(::getpid()), start = startOf(::getpid());
  if (!h.lock_ || notices() < 0 || !h.listed_ || start.empty() || !h.listed_.replaceFile(self, start)) return std::nullopt;
  h.holder_ = h.leaver_ = ::getpid();
  // A detach holds the file only for as long as it takes to see that
  // nobody else does: waiting for it is short.
  int r;
  while ((r = ::flock(h.lock_.get(), LOCK_SH)) != 0 && errno == EINTR) {
  }
  if (r != 0) return std::nullopt;
  h.generation_ = generationOf(h.lock_.get());
  return h;
}

Hold::Hold(Hold&& other) noexcept
    : lock_(std::move(other.lock_)),
      listed_(std::move(other.listed_)),
      rdev_(other.rdev_),
      generation_(other.generation_),
      holder_(std::exchange(other.holder_, -1)),
      leaver_(std::exchange(other.leaver_, -1)) {}

Hold& Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    leave();
    lock_ = std::move(other.lock_);
    listed_ = std::move(other.listed_);
    rdev_ = other.rdev_;
    generation_ = other.generation_;
    holder_ = std::exchange(other.holder_, -1);
    leaver_ = std::exchange(other.leaver_, -1);
  }
  return *this;
}

Hold::~Hold() { leave(); }

void Hold::leave() {
  // Only the process that named itself takes its name away (a worker
  // closing what it inherited does not); the lock goes after it.
  if (holder_ >= 0 && leaver_ == ::getpid() && listed_) listed_.removeFile(std::to_string(holder_));
  holder_ = leaver_ = -1;
  listed_ = FolderFd();
  lock_.reset();
}

int Hold::notice() const { return noticeFd.load(); }

void Hold::goesOnHere() {
  if (holder_ >= 0) leaver_ = ::getpid();
}

void Hold::forgetHolder() {
  if (holder_ >= 0 && listed_) listed_.removeFile(std::to_string(holder_));
}

bool Hold::told() const { return !lock_ || generationOf(lock_.get()) != generation_; }

bool held(dev_t rdev) {
  const UniqueFd fd(lockFile(rdev, O_RDONLY));
  return !fd || !lockNow(fd.get(), LOCK_EX);
}

bool release(dev_t rdev, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const UniqueFd fd(lockFile(rdev, O_RDWR));
  if (!fd) return false;
  const uint64_t next = generationOf(fd.get()) + 1;
  if (::pwrite(fd.get(), &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next)) return false;
  // A holder that named itself after a look is told at the next.
  auto nextLook = std::chrono::steady_clock::now();
  while (!lockNow(fd.get(), LOCK_EX)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    if (now >= nextLook) {
      tellHolders(rdev);
      nextLook = now + std::chrono::milliseconds(500);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  liveHolders(holders(rdev));
  return true;
}

void forgetInWorker() {
  ::signal(kNoticeSignal, SIG_DFL);
  const int fd = noticeFd.exchange(-1);
  if (fd >= 0) ::close(fd);
}

}  // namespace vc::DeviceHolds
