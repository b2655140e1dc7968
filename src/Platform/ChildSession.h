// ChildSession: drives one started child to its end for ProcessRunner.
//
// One poll loop on the calling thread feeds standard input, drains both
// output pipes up to their cap, enforces the time limit, the cancel flag and
// the stop signal on the child's process group and reaps the child. No extra threads, so a large input and a large output
// cannot deadlock each other.
//
// After the child itself has exited, a member of its group that still holds
// an output pipe is waited for at most kDrainAfterExit; then the session
// stops reading and returns (that member keeps running unless the time limit
// had been reached, in which case the whole group is killed).
//
// Threads: a session is owned and used by one thread. The destructor always
// reaps the child (killing its group first when run() did not finish), so no
// zombie is left even when run() is left by an exception.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/ProcessRunner.h"
#include "Platform/StopSignal.h"
#include "Platform/UniqueFd.h"

namespace vc {

struct ChildPipes {
  UniqueFd stdinWrite;  // valid when input is fed
  UniqueFd outRead;     // valid when standard output (or both) is captured
  UniqueFd errRead;     // valid when standard error is captured on its own
};

class ChildSession {
 public:
  static constexpr std::chrono::milliseconds kDrainAfterExit{200};

  // `pid` leads its own process group. `pidfd` may be invalid (the kernel
  // has none); the session then checks the child on short poll slices.
  ChildSession(pid_t pid, UniqueFd pidfd, ChildPipes pipes, const ProcessSpec& spec);
  ~ChildSession();
  ChildSession(const ChildSession&) = delete;
  ChildSession& operator=(const ChildSession&) = delete;

  // Runs the loop until the child is reaped and its output drained; fills
  // exitStatus, termSignal, timedOut, out and err of `result`.
  void run(ProcessResult& result);

 private:
  using Clock = std::chrono::steady_clock;

  void pollOnce(Clock::time_point now, ProcessResult& result);
  int pollTimeoutMs(Clock::time_point now) const;
  void onDeadlines(Clock::time_point now, ProcessResult& result);
  void endGroup(Clock::time_point now);
  bool finished(Clock::time_point now) const;
  void readInto(UniqueFd& fd, std::string& sink, ProcessResult& result);
  void writeInput();
  void tryReap(ProcessResult& result, bool block);
  void signalGroup(int sig);
  bool groupGone() const;
  bool pipesOpen() const;

  pid_t pid_;
  UniqueFd pidfd_;
  ChildPipes pipes_;
  std::string_view input_;
  std::chrono::milliseconds killGrace_;
  std::function<void(std::string_view)> onOutput_;
  const std::atomic<bool>* cancel_ = nullptr;
  size_t maxOutput_;
  std::shared_ptr<const StopSignal> stop_;
  bool stopSeen_ = false;  // the stop was acted on; its descriptor is no longer watched
  bool tooMuch_ = false;   // a stream passed maxOutput_
  std::optional<Clock::time_point> limit_;
  std::optional<Clock::time_point> killAt_;     // set when SIGTERM went out
  std::optional<Clock::time_point> drainUntil_; // set once the child is reaped
  bool reaped_ = false;
  bool killSent_ = false;
  bool inputBroken_ = false;  // the child closed its input early
};

}  // namespace vc
