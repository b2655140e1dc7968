// WindowServer: the process of the NFS app's that serves its volume window,
// and only that.
//
// Whatever ends the app (a kill of its first process or of its pid 1, at
// any moment, writes in flight), what ntfs-3g wrote must reach the
// partition and nothing may wait for good. ntfs-3g's writes wait in the
// window's kernel cache until they are handed on; a process that ends with
// a file of the window open hands them on as it closes it, and waits until
// the window's server took them. So the server is a process of its own
// that opens no file of the window and waits on nothing of it, forked
// before the app enters its namespaces: it lives outside them, so their end
// does not end it. The app (its pid 1, inside its own mounts) mounts the
// window with the server's /dev/fuse descriptor and alone opens the
// window's file. However the app ends, its processes hand their writes on
// as they end, to a server that still serves them; once the last of them is
// gone, its mounts go, with them the window, whose connection then ends:
// the server flushes the backing, lets go of the claim, the hold and the
// slot it inherited, says how the flush went and ends. Once the app is
// gone (its first process killed leaves the server its last process), the
// server also takes away the app's name in root's list of the device's
// holders. Its last word comes once it holds nothing, so whoever hears it
// may take the bytes at once. A server killed itself ends
// the window at once (its openers' calls fail), and the app sees its
// socket hang up.
//
// The server opens the backing itself (`open`: the claim, the host's use,
// a BitLocker unlock), when the app asks, so nothing it needs is made
// before the fork.
//
// Threads: start() before the process has a thread of its own; the rest
// on one thread of the app's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/VolumeWindow.h"
#include "Platform/UniqueFd.h"

class WindowServer {
 public:
  // Runs in the server: a mount-result code, and on kServed the backing;
  // `keep` holds what the backing needs (its claim, an engine), let go with it.
  using Open = std::function<int32_t(std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keep)>;
  // Runs in the server as it ends once the app hung up (the app is gone, or
  // done with it): what names the app in root's folders goes with the
  // server, since no process of the app's may be left to take it away.
  using Gone = std::function<void()>;

  // Forks the server, which keeps none of `drop` and waits for mountOn();
  // nothing, with `why`, when it cannot be started.
  static std::optional<WindowServer> start(Open open, Gone gone, const std::vector<int>& drop, std::string* why);
  WindowServer(WindowServer&&) = default;
  WindowServer& operator=(WindowServer&&) = default;
  ~WindowServer() = default;

  // In the app: the server opens its backing, and the window it serves is
  // mounted on `folder` here. A mount-result code (kServed: mounted).
  int32_t mountOn(const std::string& folder);
  // The server is gone while the window was to be served.
  bool ended() const;
  // Once the window is unmounted: the server's word on its last flush of
  // the backing, waited for at most `limit`. False when a write or flush
  // it made failed, or it said nothing in time.
  bool finish(std::chrono::milliseconds limit);
  // The server's process, a child of the process that started it.
  pid_t pid() const { return pid_; }
  // In the process that started it, before anything was asked of it: the
  // server goes, and is waited for.
  void end();

 private:
  explicit WindowServer(vc::UniqueFd socket) : socket_(std::move(socket)) {}
  [[noreturn]] static void serve(int socket, const Open& open, const Gone& gone);
  static void letGo(int socket, std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keep, const Gone& gone);
  // Ends the server where letGo() did not run: once the app hung up, what
  // names it goes too.
  [[noreturn]] static void leave(int socket, int status, const Gone& gone);
  vc::UniqueFd socket_;  // the app's end
  pid_t pid_ = -1;
};
