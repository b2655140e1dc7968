/*
 * Builds the centre on ObserverList: addObserver() registers there, and post() walks the snapshot
 * from matching(), which keeps an observer alive even when it is removed meanwhile.
 */
#include "Platform/NotificationCenter.h"

#include "Platform/ObserverList.h"

namespace vc {

struct NotificationCenter::State : ObserverList<NotificationHandler> {};

// ObserverList::add() calls shared_from_this(), so the state must be owned by a shared_ptr.
NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();  // never destroyed, see header
  return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, NotificationHandler handler) {
  if (!handler) return {};
  return state_->add(name, std::move(handler));
}

void NotificationCenter::post(const std::string& name, UserInfo userInfo) {
  const Notification notification{name, std::move(userInfo)};
  for (const auto& observer : state_->matching(name)) {
    if (observer->removed) continue;  // removed during this post, before its turn
    observer->handler(notification);
  }
}

}  // namespace vc
