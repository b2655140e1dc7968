// FolderFd: a folder held by its descriptor, reached without following any
// link, for code that may run as root in folders another user owns. Paths
// checked first and used later can be swapped in between; a descriptor
// cannot, and every name below it is opened relative to it with O_NOFOLLOW.
//
// Threads: one object per thread; the calls are plain system calls.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vc {

class FolderFd {
 public:
  FolderFd() = default;
  explicit FolderFd(int fd) : fd_(fd) {}
  FolderFd(FolderFd&& other) noexcept;
  FolderFd& operator=(FolderFd&& other) noexcept;
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  ~FolderFd();

  // `path` (absolute) opened one name at a time from "/": nothing when a
  // part of it is a link, missing or not a folder.
  static FolderFd open(const std::string& path);
  // The same, but a ".." leads back to the folder before it (the one the
  // walk came from, itself no link), as the kernel resolves it: for paths
  // root's own commands are given ("build/bin/../machine").
  static FolderFd openWithParents(const std::string& path);

  // The folder `name` (one name, not "." or "..") inside this one, made
  // (mode 0755) when missing; nothing when it is a link or not a folder.
  FolderFd child(const std::string& name) const;
  // A plain file `name` inside this one opened with `flags` (O_NOFOLLOW and
  // O_CLOEXEC are added); -1 when it is anything but a plain file.
  int openFile(const std::string& name, int flags, int mode = 0644) const;
  // Writes `bytes` to a new file beside `name` and renames it over `name`.
  bool replaceFile(const std::string& name, const std::string& bytes) const;
  bool removeFile(const std::string& name) const;

  // "/proc/self/fd/N": the folder itself for calls that take a path (mount).
  std::string procPath() const;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // The descriptor, now the caller's to close; this object holds none.
  int release() { return std::exchange(fd_, -1); }

  // The names in the folder open as `fd` (not "." or ".."), sorted; nothing
  // when it cannot be read. `fd` stays open and is not moved.
  static std::optional<std::vector<std::string>> namesIn(int fd);

  // One name: not empty, no '/', not "." or "..".
  static bool singleName(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace vc
