// DiskArbitration: our stand-in for the system's disk arbitration, the
// service that asks the programs which registered for it before it mounts a
// volume or ejects a disk, and tells them when a device disappeared.
//
// A program registers a session: a Unix socket in the machine's folder
// ".arbitration" (mode 0700), one per session. The system's tools (macsim's
// diskutil and detach) ask every registered session before they act: one
// request line "<kind> <BSD name>\n" (kind M mount, E eject, D disappeared)
// and one answer line, "0\n" to approve or "<status> <text>\n" to dissent.
//
// Safe defaults: a session that accepts a question and then does not answer
// within the time limit, or answers something unreadable, dissents; a socket
// that nobody listens on any more (its program ended) is removed and asks
// nothing. A session answers only a peer of its own user or the
// administrator (SO_PEERCRED); the socket file is 0600.
//
// Threads: a session's handler runs on the session's own thread, one
// question at a time; start() and stop() from one thread. The asking side
// may be used from any thread or process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Platform/UniqueFd.h"

namespace vc {

struct DiskDissent {
  uint32_t status = 0xF8DA0008;  // kDAReturnNotPermitted
  std::string text;
};

class DiskArbitrationSession {
 public:
  enum class Event { Mount, Eject, Disappeared };
  // An answer for Mount and Eject (none: approved); ignored for Disappeared.
  using Handler = std::function<std::optional<DiskDissent>(Event, const std::string& bsdName)>;

  DiskArbitrationSession() = default;
  ~DiskArbitrationSession();
  DiskArbitrationSession(const DiskArbitrationSession&) = delete;
  DiskArbitrationSession& operator=(const DiskArbitrationSession&) = delete;

  // Registers with the machine whose session folder is `folder` (empty:
  // DiskArbitration::folder()). False when it cannot listen there.
  bool start(Handler handler, const std::string& folder = {});
  // Unregisters; a question being answered is finished first.
  void stop();
  const std::string& socketPath() const { return path_; }

 private:
  void run();
  void answer(int connection);
  Handler handler_;
  std::string path_;
  UniqueFd listen_;
  UniqueFd wake_;
  std::thread thread_;
};

namespace DiskArbitration {

inline constexpr std::chrono::seconds kAnswerLimit{60};

// "<machine>/.arbitration" of `machineRoot` (empty: Paths::macsimRoot()).
std::string folder(const std::string& machineRoot = {});
// Asks every registered session; the first dissent, or none when all approve.
std::optional<DiskDissent> approveMount(const std::string& bsdName, const std::string& sessionFolder = {},
                                        std::chrono::milliseconds limit = kAnswerLimit);
std::optional<DiskDissent> approveEject(const std::string& bsdName, const std::string& sessionFolder = {},
                                        std::chrono::milliseconds limit = kAnswerLimit);
// Tells every registered session; returns when each has taken the news (or
// its time is up).
void disappeared(const std::string& bsdName, const std::string& sessionFolder = {},
                 std::chrono::milliseconds limit = kAnswerLimit);

}  // namespace DiskArbitration

}  // namespace vc
