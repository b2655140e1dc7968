// UniqueFd: sole owner of one file descriptor; closes it when destroyed.
// Movable, not copyable. Not thread-safe: one owner at a time.
#pragma once

#include <unistd.h>

#include <utility>

namespace vc {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // The descriptor, now the caller's to close; this object holds none.
  int release() { return std::exchange(fd_, -1); }

  // Closes the current descriptor (a close interrupted by a signal is not
  // retried: on Linux the descriptor is gone either way).
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace vc
