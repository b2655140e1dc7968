#include "Platform/DiskEvents.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;

std::string folderOr(const std::string& machineFolder) {
  return machineFolder.empty() ? Paths::macsimRoot() : machineFolder;
}

std::string counterPathOf(const std::string& machineFolder) {
  return folderOr(machineFolder) + "/" + DiskEvents::kCounterFile;
}

// The number at the start of what `fd` holds; 0 when there is none.
uint64_t readNumber(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  uint64_t value = 0;
  if (n > 0) std::from_chars(text, text + n, value);
  return value;
}

bool raise(const std::string& machineFolder, uint64_t by) {
  UniqueFd fd(::open(counterPathOf(machineFolder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) return false;
  int rc;
  while ((rc = ::flock(fd.get(), LOCK_EX)) < 0 && errno == EINTR) {
  }
  if (rc < 0) return false;
  const std::string text = std::to_string(readNumber(fd.get()) + by) + "\n";
  return ::pwrite(fd.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ::ftruncate(fd.get(), static_cast<off_t>(text.size())) == 0;
  // Closing the descriptor unlocks it and tells the watchers.
}

class Always final : public DiskEvents {
 public:
  bool takeChanges() override { return true; }
  bool tellsChanges() const override { return false; }
};

// The number is the truth: a new number is a change, an odd one a change
// under way. inotify only says when it is worth reading again; without a
// watch (none could be set up, or the folder went) it is read every time.
class MachineWatch final : public DiskEvents {
 public:
  explicit MachineWatch(std::string folder) : folder_(std::move(folder)) {
    inotify_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotify_.valid()) {
      constexpr uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
      if (::inotify_add_watch(inotify_.get(), folder_.c_str(), mask) < 0) inotify_.reset();
    }
    note(DiskEvents::counter(folder_));  // after the watch is set: no write goes unseen
  }

  bool takeChanges() override {
    std::lock_guard lock(m_);
    refresh();
    const bool changed = std::exchange(changed_, false);
    return std::exchange(first_, false) || changed;
  }

  bool changeUnderWay() override {
    std::lock_guard lock(m_);
    refresh();
    return count_ % 2 == 1 && Clock::now() - oddSince_ < kLongestChange;
  }

 private:
  void refresh() {
    if (inotify_.valid() && !drainEvents()) return;
    note(DiskEvents::counter(folder_));
  }

  void note(uint64_t number) {
    if (number == count_) return;
    changed_ = true;
    count_ = number;
    if (number % 2 == 1) oddSince_ = Clock::now();
  }

  // True when an event names the counter, the queue overflowed or the watch
  // was lost (then the number is read on every question from now on).
  bool drainEvents() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false, lost = false;
    for (;;) {
      const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          relevant = lost = true;
        } else if (event->mask & IN_Q_OVERFLOW) {
          relevant = true;
        } else if (event->len > 0 && std::strcmp(event->name, kCounterFile) == 0) {
          relevant = true;
        }
      }
    }
    if (lost) {
      inotify_.reset();
      changed_ = true;  // another folder (another machine) may stand there now
    }
    return relevant;
  }

  const std::string folder_;
  std::mutex m_;  // guards everything below
  UniqueFd inotify_;
  bool first_ = true;    // the first question answers "changed"
  bool changed_ = false;
  uint64_t count_ = 0;
  Clock::time_point oddSince_{};
};

}  // namespace

std::shared_ptr<DiskEvents> DiskEvents::watchMachine(const std::string& machineFolder) {
  return std::make_shared<MachineWatch>(folderOr(machineFolder));
}

std::shared_ptr<DiskEvents> DiskEvents::always() { return std::make_shared<Always>(); }

bool DiskEvents::announceChange(const std::string& machineFolder) { return raise(machineFolder, 2); }
bool DiskEvents::beginChange(const std::string& machineFolder) { return raise(machineFolder, 1); }
bool DiskEvents::endChange(const std::string& machineFolder) { return raise(machineFolder, 1); }

uint64_t DiskEvents::counter(const std::string& machineFolder) {
  UniqueFd fd(::open(counterPathOf(machineFolder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  return fd.valid() ? readNumber(fd.get()) : 0;
}

}  // namespace vc
