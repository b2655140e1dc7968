#include "Platform/ChildSession.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace vc {
namespace {

constexpr int kNoPidfdSliceMs = 10;
constexpr int kCancelSliceMs = 20;
constexpr size_t kReadChunk = 64 * 1024;

// Writing into a pipe whose reader has gone raises SIGPIPE in the writing
// thread. While input is fed the signal stays blocked for this thread; a
// SIGPIPE we caused is taken back out of the pending set before unblocking.
class SigpipeBlock {
 public:
  explicit SigpipeBlock(bool active) : active_(active) {
    if (!active_) return;
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
  }
  ~SigpipeBlock() {
    if (!active_) return;
    if (!wasPending_) {
      const timespec noWait{};
      while (sigtimedwait(&pipeOnly_, nullptr, &noWait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  bool active_;
  bool wasPending_ = false;
  sigset_t pipeOnly_{};
  sigset_t previous_{};
};

}  // namespace

ChildSession::ChildSession(pid_t pid, UniqueFd pidfd, ChildPipes pipes, const ProcessSpec& spec)
    : pid_(pid),
      pidfd_(std::move(pidfd)),
      pipes_(std::move(pipes)),
      killGrace_(spec.killGrace),
      onOutput_(spec.onOutput),
      cancel_(spec.cancel),
      maxOutput_(spec.maxOutputBytes),
      stop_(spec.stop) {
  if (spec.stdinData) input_ = *spec.stdinData;
  if (input_.empty()) pipes_.stdinWrite.reset();
  if (spec.timeout.count() > 0) limit_ = Clock::now() + spec.timeout;
}

ChildSession::~ChildSession() {
  if (reaped_) return;
  signalGroup(SIGKILL);
  ProcessResult ignored;
  tryReap(ignored, true);
}

void ChildSession::run(ProcessResult& result) {
  SigpipeBlock sigpipe(pipes_.stdinWrite.valid());
  for (;;) {
    const auto now = Clock::now();
    onDeadlines(now, result);
    if (finished(now)) break;
    pollOnce(now, result);
  }
}

void ChildSession::onDeadlines(Clock::time_point now, ProcessResult& result) {
  const bool cancelled = cancel_ && cancel_->load();
  if (!reaped_ && !killAt_ && ((limit_ && now >= *limit_) || cancelled)) {
    (cancelled ? result.cancelled : result.timedOut) = true;
    endGroup(now);
  }
  if (stop_ && !stopSeen_ && stop_->requested()) {
    stopSeen_ = true;
    result.stopped = true;
    if (!reaped_ && !killAt_) endGroup(now);
  }
  if (tooMuch_ && !reaped_ && !killAt_) endGroup(now);
  if (!killAt_ || killSent_) return;
  // The leader had its grace; stragglers of its group get theirs, then die.
  const bool nobodyLeft = reaped_ && groupGone();
  if (now < *killAt_ && !nobodyLeft) return;
  if (!nobodyLeft) signalGroup(SIGKILL);
  killSent_ = true;
  if (reaped_) drainUntil_ = now + kDrainAfterExit;
}

void ChildSession::endGroup(Clock::time_point now) {
  signalGroup(SIGTERM);
  signalGroup(SIGCONT);  // a stopped member must run to see the SIGTERM
  killAt_ = now + killGrace_;
}

bool ChildSession::finished(Clock::time_point now) const {
  if (!reaped_) return false;
  if (killAt_ && !killSent_) return false;
  if (!pipesOpen()) return true;
  return drainUntil_ && now >= *drainUntil_;
}

int ChildSession::pollTimeoutMs(Clock::time_point now) const {
  std::optional<Clock::time_point> next;
  auto consider = [&next](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
  if (!reaped_ && limit_ && !killAt_) consider(*limit_);
  if (killAt_ && !killSent_) consider(*killAt_);
  if (reaped_ && drainUntil_) consider(*drainUntil_);

  int ms = -1;
  if (next) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    ms = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
  }
  // Without a pidfd the child's exit is noticed by looking; after a timed-out
  // leader has gone, so is the end of its group.
  const bool stopUnwatched = stop_ && !stopSeen_ && stop_->fd() < 0;
  const bool mustLook = (!reaped_ && !pidfd_.valid()) || (reaped_ && killAt_ && !killSent_) || stopUnwatched;
  if (mustLook) ms = ms < 0 ? kNoPidfdSliceMs : std::min(ms, kNoPidfdSliceMs);
  // A cancel is a flag, not an event: look at it often while the child runs.
  if (cancel_ && !reaped_ && !killAt_) ms = ms < 0 ? kCancelSliceMs : std::min(ms, kCancelSliceMs);
  return ms;
}

void ChildSession::pollOnce(Clock::time_point now, ProcessResult& result) {
  pollfd fds[5];
  nfds_t count = 0;
  auto watch = [&](int fd, short events) -> pollfd* {
    if (fd < 0) return nullptr;
    fds[count] = pollfd{fd, events, 0};
    return &fds[count++];
  };
  const pollfd* in = watch(pipes_.stdinWrite.get(), POLLOUT);
  const pollfd* out = watch(pipes_.outRead.get(), POLLIN);
  const pollfd* err = watch(pipes_.errRead.get(), POLLIN);
  const pollfd* exited = reaped_ ? nullptr : watch(pidfd_.get(), POLLIN);
  // Only wakes the loop; onDeadlines acts on the request.
  if (stop_ && !stopSeen_) watch(stop_->fd(), POLLIN);

  if (::poll(fds, count, pollTimeoutMs(now)) < 0) return;  // EINTR: loop again

  if (in && in->revents) writeInput();
  if (out && out->revents) {
    const size_t before = result.out.size();
    readInto(pipes_.outRead, result.out, result);
    if (onOutput_ && result.out.size() > before) onOutput_(std::string_view(result.out).substr(before));
  }
  if (err && err->revents) readInto(pipes_.errRead, result.err, result);
  if ((exited && exited->revents) || (!reaped_ && !pidfd_.valid())) tryReap(result, false);
}

void ChildSession::readInto(UniqueFd& fd, std::string& sink, ProcessResult& result) {
  char buffer[kReadChunk];
  const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
  if (n > 0) {
    const size_t room = maxOutput_ - std::min(maxOutput_, sink.size());
    sink.append(buffer, std::min(room, static_cast<size_t>(n)));
    if (static_cast<size_t>(n) <= room) return;
    // Past the cap: keep what fits and stop reading; a writer that goes on
    // meets a closed pipe, and the child is ended.
    result.outputTooLarge = true;
    tooMuch_ = true;
    fd.reset();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.reset();
  }
}

void ChildSession::writeInput() {
  const ssize_t n = ::write(pipes_.stdinWrite.get(), input_.data(), input_.size());
  if (n >= 0) {
    input_.remove_prefix(static_cast<size_t>(n));
    if (input_.empty()) pipes_.stdinWrite.reset();  // end of input for the child
  } else if (errno != EINTR && errno != EAGAIN) {
    pipes_.stdinWrite.reset();  // EPIPE: the child stopped reading; not our failure
  }
}

void ChildSession::tryReap(ProcessResult& result, bool block) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return;
  reaped_ = true;
  pidfd_.reset();
  drainUntil_ = Clock::now() + kDrainAfterExit;
  if (r < 0) return;  // ECHILD: reaped elsewhere (SIGCHLD ignored); status unknown
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.termSignal = WTERMSIG(status);
  }
}

void ChildSession::signalGroup(int sig) {
  ::kill(-pid_, sig);
  // The leader may have left its group (setsid); reach it directly too.
  if (!reaped_) ::kill(pid_, sig);
}

bool ChildSession::groupGone() const { return ::kill(-pid_, 0) < 0 && errno == ESRCH; }

bool ChildSession::pipesOpen() const {
  return pipes_.stdinWrite.valid() || pipes_.outRead.valid() || pipes_.errRead.valid();
}

}  // namespace vc
