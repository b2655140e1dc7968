// NotifyListener: this process's socket in a SocketFolder and the thread that
// reads distributed notifications from it.
//
// The thread takes one connection at a time, checks that the peer runs as
// this user, reads one message (bounded in size, and in time so a silent peer
// cannot hold it) and hands it to `deliver` on the listener thread.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "Platform/Notify/NotifyMessage.h"
#include "Platform/Notify/SocketFolder.h"
#include "Platform/UniqueFd.h"

namespace vc {

class NotifyListener {
 public:
  using Deliver = std::function<void(const NotifyMessage&)>;

  // Binds <folder>/<pid>.sock and starts the thread; listening() tells
  // whether both worked. `folder` must have passed its check.
  NotifyListener(const SocketFolder& folder, Deliver deliver);
  // Wakes and joins the thread, then removes the socket. Must not run on the
  // listener thread.
  ~NotifyListener();
  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  bool listening() const { return thread_.joinable(); }

 private:
  static constexpr std::chrono::seconds kReadLimit{2};

  bool bindSocket(const SocketFolder& folder);
  void run();
  void serve(const UniqueFd& client);

  Deliver deliver_;
  UniqueFd listen_;
  UniqueFd wakeRead_, wakeWrite_;  // self-pipe that stops the thread
  SocketFolder::Entry socket_;
  std::thread thread_;
};

}  // namespace vc
