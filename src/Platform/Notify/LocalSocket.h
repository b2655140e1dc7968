// LocalSocket: the few Unix stream socket steps the distributed centre needs.
//
// Every socket is close-on-exec and non-blocking; waits are poll() calls with
// a deadline, so a stuck peer costs at most that long. Callable from any
// thread; nothing here keeps state.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "Platform/Dispatch.h"
#include "Platform/UniqueFd.h"

namespace vc::LocalSocket {

enum class Outcome { connected, refused, failed };

// Whether `path` fits a socket address.
bool addressFits(const std::string& path);
// A socket bound at `path` and listening; empty on failure.
UniqueFd listenAt(const std::string& path);
// refused: the file is there but nobody listens on it any more.
Outcome connectTo(const std::string& path, UniqueFd& out);
UniqueFd acceptFrom(int listenFd);
// Whether the process at the other end runs as this process's user.
bool peerIsSameUser(int fd);
bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline);
// Reads exactly `size` bytes; false on end of stream, an error, the deadline,
// or `wakeFd` becoming readable.
bool readExactly(int fd, char* out, std::size_t size, Clock::time_point deadline, int wakeFd);

}  // namespace vc::LocalSocket
