/*
 * Prepares and checks the socket folder, lists the sockets in it and removes single ones.
 * prepare() ends in check(), so a folder that was already there must meet the same rules as a new
 * one. Entries carry an inode, by which removeIfUnchanged() tells whether the name still means the
 * same file.
 */
#include "Platform/Notify/SocketFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace vc {

namespace {

bool makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return ::chmod(path.c_str(), 0700) == 0;  // whatever the umask
  // Here anything of that name will do, even a file or a link; check() decides afterwards.
  return errno == EEXIST;
}

bool isListenerName(const std::string& name) {
  constexpr std::string_view suffix = ".sock";
  // A bare ".sock" is refused here, because all_of over no characters would be true.
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
  return std::all_of(name.begin(), name.end() - suffix.size(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string SocketFolder::userDefault() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/volcraft-notify";
  SocketFolder base("/tmp/volcraft-" + std::to_string(::geteuid()));
  // Any user can create names in /tmp, so the base must pass its check before a folder inside it
  // is used.
  if (!base.prepare()) return {};
  return base.path() + "/volcraft-notify";
}

bool SocketFolder::prepare() const { return !path_.empty() && makeFolder(path_) && check(); }

bool SocketFolder::check() const {
  struct stat st {};
  // lstat() does not follow links, so a link to a proper folder fails the S_ISDIR test below.
  if (path_.empty() || ::lstat(path_.c_str(), &st) != 0) return false;
  // Mode 0750 fails, for example, as 0750 & 0077 leaves 0050.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0 &&
         (st.st_mode & 0700) == 0700;
}

std::string SocketFolder::socketFor(pid_t pid) const { return path_ + "/" + std::to_string(pid) + ".sock"; }

std::vector<SocketFolder::Entry> SocketFolder::listeners() const {
  std::vector<Entry> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path_.c_str()), ::closedir);
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (!isListenerName(name)) continue;
    struct stat st {};
    const std::string path = path_ + "/" + name;
    // An entry may vanish between readdir() and lstat(); it is then skipped.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) continue;
    out.push_back({path, st.st_ino});
  }
  return out;
}

SocketFolder::Entry SocketFolder::look(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {path, 0};
  return {path, st.st_ino};
}

void SocketFolder::removeIfUnchanged(const Entry& entry) {
  if (entry.inode != 0 && look(entry.path).inode == entry.inode) ::unlink(entry.path.c_str());
}

}  // namespace vc
