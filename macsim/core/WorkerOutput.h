// WorkerOutput: what the worker of an administrator's command says, shown
// to the administrator. The worker is the machine owner's process: it gets
// no stream of the administrator's (their terminal least of all). Its
// standard input is /dev/null and its standard output and error are
// sockets whose other ends root holds; a thread of root's reads those ends
// and writes what came to root's own standard output and error, as text a
// terminal only shows (shown()). Root's ends take no descriptor
// (MonitorChannel::refuseDescriptors; one that comes anyway stops that
// stream and is kept, never closed by root before it exits), and each
// stream shows at most kMaxBytes.
//
// Threads: made and handed to the worker before the fork; start() and
// finish() on the raised process's one thread, which forks no more after
// start(); the relay runs on a thread of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/UniqueFd.h"

namespace macsim {

class WorkerOutput {
 public:
  static constexpr size_t kMaxBytes = size_t{1} << 20;

  // The sockets made; nothing when they cannot be.
  static std::unique_ptr<WorkerOutput> make();
  ~WorkerOutput();

  // In the worker, before it drops: standard input /dev/null, standard
  // output and error its ends, root's ends closed.
  bool handToWorker();
  // Root's ends (to keep when everything else is closed).
  std::vector<int> rootEnds() const;
  // In root, once the worker runs: closes the worker's ends and relays.
  void start();
  // Shows what has come by now and stops relaying.
  void finish();

  // `bytes` as a terminal shows them and does nothing else: newlines, tabs
  // and printable UTF-8 as they are, anything else (escape sequences,
  // carriage returns, C1 controls, bytes that are no UTF-8) as "?". An
  // incomplete character at the end waits in `pending` for the next bytes;
  // `last`: there are none, so it shows as "?".
  static std::string shown(std::string& pending, std::string_view bytes, bool last = false);

 private:
  WorkerOutput() = default;
  void relay();

  vc::UniqueFd out_[2], err_[2], wake_[2];  // [0] root's end, [1] the worker's
  std::vector<vc::UniqueFd> came_;          // descriptors that came on a stream, kept open
  std::thread thread_;
};

}  // namespace macsim
