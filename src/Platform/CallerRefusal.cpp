#include "Platform/CallerRefusal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"

namespace vc::CallerRefusal {
namespace {

// How long root waits for the caller's child to have written: a moment,
// so that the refusal usually lands before the call's end is seen.
constexpr int kWaitMs = 1000;

// In the child: the caller's account, then the text on the streams it kept.
[[noreturn]] void writeAsCaller(const std::string& text, int go, uid_t caller) {
  if (!UserRights::keepOnly({0, 1, 2, go})) ::_exit(1);
  char byte;
  while (::read(go, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(go);
  const auto account = UserRights::User::account(caller);
  if (!account || !UserRights::dropFully(*account)) ::_exit(1);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(2, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::_exit(0);
}

}  // namespace

void exitWith(const std::string& text, int status, std::optional<uid_t> caller) {
  if (!caller) {
    std::fputs(text.c_str(), stderr);
    std::exit(status);
  }
  std::fflush(nullptr);
  int go[2];
  if (::pipe2(go, O_CLOEXEC) != 0) ::_exit(status);
  const pid_t child = ::fork();
  if (child == 0) writeAsCaller(text, go[0], *caller);
  // Root's own hold on the caller's streams goes while the child still holds them.
  UserRights::keepOnly({go[1]});
  if (child < 0) ::_exit(status);
  const UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  while (::write(go[1], "g", 1) < 0 && errno == EINTR) {
  }
  ::close(go[1]);
  pollfd p{ended.get(), POLLIN, 0};
  if (ended) ::poll(&p, 1, kWaitMs);
  ::_exit(status);
}

}  // namespace vc::CallerRefusal
