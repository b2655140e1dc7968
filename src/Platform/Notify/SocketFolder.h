// SocketFolder: the per-user folder where listening processes keep their
// sockets, one per process, named <pid>.sock.
//
// Nothing is trusted until check() passed: the folder must be a real folder
// (not a link) owned by this user, with full access for the owner and none for
// group or others. Callable from any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vc {

class SocketFolder {
 public:
  struct Entry {
    std::string path;
    ino_t inode = 0;
  };

  explicit SocketFolder(std::string path) : path_(std::move(path)) {}

  // ($XDG_RUNTIME_DIR or /tmp/volcraft-<uid>)/volcraft-notify. The /tmp base
  // is made and checked like the folder itself; empty when it is refused.
  static std::string userDefault();

  // Makes the folder with mode 0700 when missing, then check().
  bool prepare() const;
  bool check() const;

  const std::string& path() const { return path_; }
  std::string socketFor(pid_t pid) const;
  // The entries named <digits>.sock that are sockets owned by this user.
  std::vector<Entry> listeners() const;
  // Unlinks `entry` unless another file has taken its name since it was seen.
  static void removeIfUnchanged(const Entry& entry);
  // The entry for `path` as it is now; inode 0 when it is missing.
  static Entry look(const std::string& path);

 private:
  std::string path_;
};

}  // namespace vc
