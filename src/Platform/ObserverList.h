// ObserverList: the observers of one notification centre.
//
// Shared by the default and the distributed centre: registration in order,
// removal that also stops a post already under way from reaching the removed
// observer, and snapshots taken under the lock so no handler ever runs with
// it held. Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/NotificationCenter.h"

namespace vc {

template <class Handler, class Extra = std::nullptr_t>
class ObserverList : public std::enable_shared_from_this<ObserverList<Handler, Extra>> {
 public:
  struct Observer {
    std::string name;  // empty: every name
    Handler handler;
    Extra extra;
    std::atomic<bool> removed{false};
  };
  using Snapshot = std::vector<std::shared_ptr<Observer>>;

  // The token holds the list weakly, so it may outlive the list.
  ObserverToken add(std::string name, Handler handler, Extra extra = {}) {
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    observer->handler = std::move(handler);
    observer->extra = extra;
    {
      std::lock_guard lock(m_);
      observers_.push_back(observer);
    }
    std::weak_ptr<ObserverList> list = this->shared_from_this();
    std::weak_ptr<Observer> weak = observer;
    return ObserverToken([list, weak] {
      auto l = list.lock();
      auto o = weak.lock();
      if (l && o) l->remove(o);
    });
  }

  // The observers of `name` (and those of "") registered now, in order.
  Snapshot matching(const std::string& name) const {
    Snapshot out;
    std::lock_guard lock(m_);
    for (const auto& o : observers_) {
      if (o->name.empty() || o->name == name) out.push_back(o);
    }
    return out;
  }

 private:
  void remove(const std::shared_ptr<Observer>& observer) {
    std::lock_guard lock(m_);
    observer->removed = true;
    std::erase(observers_, observer);
  }

  mutable std::mutex m_;  // guards observers_
  std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace vc
