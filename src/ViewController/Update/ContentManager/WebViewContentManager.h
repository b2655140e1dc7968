// WebViewContentManager: measures how tall release notes are at the width
// of the new-version dialog's notes (228 points), so the application shell
// can size the dialog before it shows it.
//
// calculateHeight() may be called from any thread and returns at once. The
// notes are laid out on a worker thread (ReleaseNotesDocument: no scripts,
// nothing loaded); the height comes back through the completion on the main
// thread. Every request answers exactly once, within `limit`: with the
// measured height, or with the fallback height 58 when the measurement did
// not finish in time. The completion called is the one stored last (a newer
// request replaces the stored one).
//
// Threads: see above; construct and destroy on the main thread. A
// measurement still running when the manager goes away is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

namespace vc {
class Queue;
}
namespace vc::kit {
class Scheduler;
}

class WebViewContentManager {
 public:
  using Completion = std::function<void(double height)>;

  static constexpr double kNotesWidth = 228;
  static constexpr double kFallbackHeight = 58;

  struct Environment {
    vc::kit::Scheduler* scheduler = nullptr;  // null: Scheduler::shared()
    vc::Queue* worker = nullptr;              // null: the global pool
    std::chrono::milliseconds limit{3000};
  };

  WebViewContentManager();
  explicit WebViewContentManager(Environment environment);
  ~WebViewContentManager();
  WebViewContentManager(const WebViewContentManager&) = delete;
  WebViewContentManager& operator=(const WebViewContentManager&) = delete;

  void calculateHeight(const QString& html, Completion completion);

  // The measurement itself, on the calling thread.
  static double measure(const QString& html);

 private:
  struct State;
  std::shared_ptr<State> state_;
};
