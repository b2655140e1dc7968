// FileLock: an flock(2) on a lock file, held for the object's life.
#pragma once

#include <chrono>
#include <string>

namespace macsim {

class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock() = default;
  // Blocks until the lock is held; held() is false when the file cannot be opened.
  FileLock(const std::string& path, Mode mode);
  // Waits at most `limit` for it: held() is false too when another holds it that long.
  FileLock(const std::string& path, Mode mode, std::chrono::milliseconds limit);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

}  // namespace macsim
