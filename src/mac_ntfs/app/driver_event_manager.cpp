/*
 * Passes disk events from any thread to one run-loop thread and brings the answers back. post()
 * queues an event with a promise and waits on its future; run() takes events in order, calls the
 * matching callback and fulfils the promise.
 */
#include "mac_ntfs/app/driver_event_manager.h"

#include <cstdio>

DriverEventManager::~DriverEventManager() { stop(); }

void DriverEventManager::start(const std::string& sessionFolder) {
  {
    std::lock_guard lock(lock_);
    if (running_) return;
    running_ = true;
    // The thread starts before the session is registered, so the first question already finds
    // someone to answer it.
    thread_ = std::thread([this] { run(); });
  }
  using Event = vc::DiskArbitrationSession::Event;
  registered_ = session_.start(
      [this](Event kind, const std::string& name) {
        return post(kind == Event::Mount ? 0 : kind == Event::Eject ? 1 : 2, name, true);
      },
      sessionFolder);
}

void DriverEventManager::stop() {
  std::printf("NtfsDriveInterceptor::stop\n");
  // A question the session is answering is finished by the run loop first.
  session_.stop();
  registered_ = false;
  {
    std::lock_guard lock(lock_);
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::printf("NtfsDriveInterceptor::stop finish\n");
}

std::optional<Dissenter> DriverEventManager::diskMountApproval(const std::string& bsdName) {
  return post(0, bsdName, true);
}

std::optional<Dissenter> DriverEventManager::diskEjectApproval(const std::string& bsdName) {
  return post(1, bsdName, true);
}

void DriverEventManager::diskDisappeared(const std::string& bsdName) { post(2, bsdName, true); }

// Not to be called from a callback: those run on the run-loop thread, which would wait for itself.
std::optional<Dissenter> DriverEventManager::post(int kind, const std::string& name, bool wait) {
  if (name.empty()) return std::nullopt;
  std::future<std::optional<Dissenter>> answer;
  {
    std::lock_guard lock(lock_);
    if (!running_) return std::nullopt;
    events_.push_back(Event{kind, name, {}});
    answer = events_.back().answer.get_future();
  }
  wake_.notify_all();
  if (!wait) return std::nullopt;
  return answer.get();
}

void DriverEventManager::run() {
  for (;;) {
    Event event;
    {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [&] { return !running_ || !events_.empty(); });
      // Checked instead of running_, so events queued before stop() are still answered and no
      // poster is left waiting.
      if (events_.empty()) return;
      event = std::move(events_.front());
      events_.pop_front();
    }
    std::optional<Dissenter> dissent;
    // With no callback installed the event is approved.
    if (event.kind == 0 && mount_ && !mount_(event.name)) dissent = Dissenter{0xF8DA0008, "Mounting is blocked."};
    if (event.kind == 1 && eject_ && !eject_(event.name)) dissent = Dissenter{0xF8DA0008, "Ejecting is blocked."};
    if (event.kind == 2 && disappear_) disappear_(event.name);
    event.answer.set_value(dissent);
  }
}
