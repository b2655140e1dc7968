// NotificationCenter: named posts with a user-info map.
//
// The default centre delivers synchronously on the posting thread, to the
// observers registered when the post began; an observer may add or remove
// observers (itself included) during a post. Observers are removed when their
// token is destroyed.
//
// DistributedNotificationCenter carries a name and a text map between
// processes of the same user, over Unix sockets in a per-user folder.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vc {

class MainQueue;

using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  UserInfo userInfo;

  // Typed read of one user-info entry; nullptr when missing or of another type.
  template <class T>
  const T* get(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

using NotificationHandler = std::function<void(const Notification&)>;

// Removes its observer when destroyed or reset. Movable, not copyable.
class ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ObserverToken(ObserverToken&& o) noexcept : remove_(std::move(o.remove_)) { o.remove_ = nullptr; }
  ObserverToken& operator=(ObserverToken&& o) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken() { reset(); }
  void reset();
  explicit operator bool() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

class NotificationCenter {
 public:
  NotificationCenter();
  ~NotificationCenter();
  static NotificationCenter& defaultCenter();

  // An empty name observes every post.
  [[nodiscard]] ObserverToken addObserver(const std::string& name, NotificationHandler handler);
  void post(const std::string& name, UserInfo userInfo = {});

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class DistributedNotificationCenter {
 public:
  // `folder`: where the per-process sockets live; empty gives the per-user
  // runtime folder ($XDG_RUNTIME_DIR or /tmp/volcraft-<uid>)/volcraft-notify.
  explicit DistributedNotificationCenter(std::string folder = {});
  ~DistributedNotificationCenter();
  static DistributedNotificationCenter& defaultCenter();

  // Handlers run on `deliverOn` when given, else on the listener thread.
  [[nodiscard]] ObserverToken addObserver(const std::string& name,
                                          std::function<void(const std::string& name,
                                                             const std::map<std::string, std::string>&)>
                                              handler,
                                          MainQueue* deliverOn = nullptr);
  // Sends to every listening process of this user (this one included).
  // Returns the number of processes reached.
  int post(const std::string& name, const std::map<std::string, std::string>& userInfo = {});

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vc
