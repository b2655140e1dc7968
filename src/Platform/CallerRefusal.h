// CallerRefusal: how a program of root's says no to whoever called it, and
// exits.
//
// Raised for a user (macsim's --machine call, the NFS app), root's process
// holds the caller's standard streams, and a stream the user holds may keep
// a writer (or the last closer) asleep in the kernel for as long as the user
// likes: a pipe whose lock a process of the user's holds, a FIFO nobody
// reads, a terminal whose output the user stopped. So root writes nothing
// into them. A child that drops fully to the caller's account, keeping
// nothing of root's but those streams, writes the refusal; root lets go of
// the streams while that child holds them (so no close of root's is their
// last), waits a moment for it, however it fares, and exits. Run by anyone
// else, the program writes the refusal itself.
//
// Threads: call while the process has one thread (it forks).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vc::CallerRefusal {

// `text` on the caller's standard error, written as `caller` when one is
// named (the user root was raised for), else by this process; exits with `status`.
[[noreturn]] void exitWith(const std::string& text, int status, std::optional<uid_t> caller);

}  // namespace vc::CallerRefusal
