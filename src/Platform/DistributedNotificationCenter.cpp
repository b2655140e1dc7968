/*
 * Carries named messages between processes of one user through sockets in a shared folder. Adding
 * an observer starts this process's listener if none runs yet, and what it receives goes to the
 * matching entries of the observer list. Posting walks the folder's entries and sends the encoded
 * message to each over a connection of its own. The listener's callback holds the observer list,
 * not the center's state, so the two do not keep each other alive.
 */
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Notify/LocalSocket.h"
#include "Platform/Notify/NotifyListener.h"
#include "Platform/Notify/SocketFolder.h"
#include "Platform/ObserverList.h"

namespace vc {

namespace {

using Observers = ObserverList<DistributedNotificationCenter::Handler, MainQueue*>;

// Counts for each listener separately: three that stop reading can hold one post for about six
// seconds.
constexpr std::chrono::seconds kSendLimit{2};

void deliver(const std::shared_ptr<Observers>& observers, const NotifyMessage& message) {
  for (const auto& observer : observers->matching(message.name)) {
    if (observer->removed) continue;
    if (!observer->extra) {
      observer->handler(message.name, message.userInfo);
      continue;
    }
    // The job may run after this call has returned, so it keeps its own copies and asks again
    // whether the observer was removed meanwhile.
    observer->extra->post([observer, message] {
      if (!observer->removed) observer->handler(message.name, message.userInfo);
    });
  }
}

// True when the whole message went to the listener at `entry`.
bool sendTo(const SocketFolder::Entry& entry, const std::string& wire) {
  UniqueFd fd;
  switch (LocalSocket::connectTo(entry.path, fd)) {
    case LocalSocket::Outcome::refused:
      SocketFolder::removeIfUnchanged(entry);  // its process is gone
      return false;
    case LocalSocket::Outcome::failed:
      return false;
    case LocalSocket::Outcome::connected:
      break;
  }
  return LocalSocket::peerIsSameUser(fd.get()) && LocalSocket::sendAll(fd.get(), wire, Clock::now() + kSendLimit);
}

}  // namespace

struct DistributedNotificationCenter::Impl {
  explicit Impl(std::string path) : folder(std::move(path)) {}

  SocketFolder folder;
  std::shared_ptr<Observers> observers = std::make_shared<Observers>();
  std::mutex m;  // guards listener
  std::unique_ptr<NotifyListener> listener;
};

DistributedNotificationCenter::DistributedNotificationCenter(std::string folder)
    : impl_(std::make_shared<Impl>(folder.empty() ? SocketFolder::userDefault() : std::move(folder))) {
  impl_->folder.prepare();
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
  // Declared outside the block, so the listener is destroyed after the lock is released.
  std::unique_ptr<NotifyListener> listener;
  {
    std::lock_guard lock(impl_->m);
    listener.swap(impl_->listener);
  }
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  // Destroyed at exit, so this process's socket goes with it.
  static DistributedNotificationCenter center;
  return center;
}

bool DistributedNotificationCenter::ready() const { return impl_->folder.check(); }

ObserverToken DistributedNotificationCenter::addObserver(const std::string& name, Handler handler,
                                                         MainQueue* deliverOn) {
  if (!handler) return {};
  // Added before the listener starts, so the first message to arrive finds it.
  ObserverToken token = impl_->observers->add(name, std::move(handler), deliverOn);
  std::lock_guard lock(impl_->m);
  if (!impl_->listener && ready()) {
    auto listener = std::make_unique<NotifyListener>(
        impl_->folder, [observers = impl_->observers](const NotifyMessage& m) { deliver(observers, m); });
    // A listener that could not start is dropped, and the next addObserver tries again.
    if (listener->listening()) impl_->listener = std::move(listener);
  }
  return token;
}

// Zero means no listener took the whole message; -1 means nothing was tried.
int DistributedNotificationCenter::post(const std::string& name, const std::map<std::string, std::string>& userInfo) {
  if (!ready()) return -1;
  const auto wire = NotifyMessage{name, userInfo}.encode();
  if (!wire) return -1;
  int reached = 0;
  for (const auto& entry : impl_->folder.listeners()) {
    if (sendTo(entry, *wire)) ++reached;
  }
  return reached;
}

}  // namespace vc
