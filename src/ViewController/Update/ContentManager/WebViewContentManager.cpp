#include "ViewController/Update/ContentManager/WebViewContentManager.h"

#include <QCoreApplication>
#include <QObject>

#include <mutex>
#include <set>

#include "Kit/QtMainQueue.h"
#include "Kit/Scheduler.h"
#include "Platform/Dispatch.h"
#include "Tools/ConsoleLog.h"
#include "ViewController/Update/ContentManager/ReleaseNotesDocument.h"

struct WebViewContentManager::State {
  Environment env;
  std::mutex m;  // guards completion and next
  Completion completion;
  uint64_t next = 1;
  std::set<uint64_t> waiting;  // main thread: requests not yet answered
  QObject guard;               // main thread: owns the deadline timers

  void answer(uint64_t request, double height) {
    if (waiting.erase(request) == 0) return;  // answered already
    Completion c;
    {
      std::lock_guard lock(m);
      c = completion;
    }
    if (c) c(height);
  }
};

WebViewContentManager::WebViewContentManager() : WebViewContentManager(Environment{}) {}

WebViewContentManager::WebViewContentManager(Environment environment) : state_(std::make_shared<State>()) {
  state_->env = environment;
}

WebViewContentManager::~WebViewContentManager() = default;

double WebViewContentManager::measure(const QString& html) {
  ReleaseNotesDocument document;
  document.setNotes(html);
  return document.heightAt(kNotesWidth);
}

void WebViewContentManager::calculateHeight(const QString& html, Completion completion) {
  uint64_t request;
  {
    std::lock_guard lock(state_->m);
    state_->completion = std::move(completion);
    request = state_->next++;
  }
  std::weak_ptr<State> weak = state_;
  // Everything about the request itself happens on the main thread; the
  // application object carries the jobs so that none lands on a manager
  // that has gone (the weak pointer tells), and a measurement that outlives
  // the application is dropped.
  vc::kit::postToApplication([weak, request, html] {
    auto state = weak.lock();
    if (!state) return;
    state->waiting.insert(request);
    vc::kit::Scheduler& scheduler = state->env.scheduler ? *state->env.scheduler : vc::kit::Scheduler::shared();
    scheduler.after(state->env.limit, &state->guard, [weak, request] {
      if (auto s = weak.lock()) {
        ConsoleLog::info(QStringLiteral("Release notes not measured in time; using the fallback height"));
        s->answer(request, kFallbackHeight);
      }
    });
    vc::Queue& worker = state->env.worker ? *state->env.worker : vc::Dispatch::global();
    worker.async([weak, request, html] {
      const double height = measure(html);
      vc::kit::postToApplication([weak, request, height] {
        if (auto s = weak.lock()) s->answer(request, height);
      });
    });
  });
}
