// NotificationCenter: named posts with a user-info map.
//
// The default centre delivers synchronously on the posting thread, in the
// order the observers were added, to the observers registered when the post
// began minus those removed during the post before their turn. An observer
// may add or remove observers (itself included) during a post; one added
// during a post first hears the next post. No lock of the centre is held
// while a handler runs, so handlers may post too.
//
// Removal: after ObserverToken::reset() returns, the handler is not called
// for any post that reaches it later. A call that another thread's post had
// already begun may still be running (or just entering the handler) when
// reset() returns, so state a handler uses must outlive that call (capture a
// shared_ptr). On the posting thread itself, reset() from inside a handler is
// safe, its own handler included. A token may outlive its centre.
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

// Removes its observer when destroyed or reset. Movable, not copyable. One
// token is used by one thread at a time.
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

// Thread safety: every member may be called from any thread.
class NotificationCenter {
 public:
  NotificationCenter();
  ~NotificationCenter();
  // Never destroyed, so posts from pool jobs at exit stay safe.
  static NotificationCenter& defaultCenter();

  // An empty name observes every post. A null handler gives an empty token.
  [[nodiscard]] ObserverToken addObserver(const std::string& name, NotificationHandler handler);
  void post(const std::string& name, UserInfo userInfo = {});

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Every listening process binds <folder>/<pid>.sock. A post connects to each
// socket there and sends one message: a 32-bit little-endian length, then that
// many bytes (at most 64 KiB) of JSON {"name": text, "userInfo": {text: text}}.
// Both ends check with SO_PEERCRED that the other runs as the same user; a
// socket nobody listens on any more is removed by the next post.
//
// The folder must be a real folder (not a link) owned by this user with no
// access for group or others; it is made with mode 0700 when missing.
// Otherwise the centre refuses it: ready() is false, posts reach nobody and
// observers hear nothing.
//
// A process starts listening with its first observer; the listener thread
// reads one message at a time and calls the observers of its name (and those
// of "") in the order they were added, like the default centre. Only one
// centre of a process can listen in a given folder; the observers of a second
// one hear nothing.
// Thread safety: every member may be called from any thread.
class DistributedNotificationCenter {
 public:
  using Handler = std::function<void(const std::string& name, const std::map<std::string, std::string>&)>;

  // `folder`: where the per-process sockets live; empty gives the per-user
  // runtime folder ($XDG_RUNTIME_DIR or /tmp/volcraft-<uid>)/volcraft-notify.
  explicit DistributedNotificationCenter(std::string folder = {});
  // Stops the listener thread and removes this process's socket. Must not run
  // inside a handler called on the listener thread.
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;
  // Destroyed at exit, which removes the process's socket.
  static DistributedNotificationCenter& defaultCenter();

  // False when the folder was refused (see above).
  bool ready() const;

  // Handlers run on `deliverOn` when given, else on the listener thread.
  // `deliverOn` is not owned and must outlive the centre (for defaultCenter(),
  // the whole process). A delivery still waiting on `deliverOn` when the
  // token is reset does not run.
  [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler,
                                          MainQueue* deliverOn = nullptr);
  // Sends to every listening process of this user (this one included).
  // Returns the number of processes reached; -1 when nothing was sent because
  // the folder is refused or the message is larger than 64 KiB.
  int post(const std::string& name, const std::map<std::string, std::string>& userInfo = {});

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vc
