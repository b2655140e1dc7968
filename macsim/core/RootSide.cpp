#include "core/RootSide.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Platform/HostAttachments.h"

namespace macsim::RootSide {
namespace {

std::string& invoked() {
  static std::string path;
  return path;
}

struct Acting {
  User user;
  std::string folder;
};
std::optional<Acting>& acting() {
  static std::optional<Acting> who;
  return who;
}

uid_t askingUser() {
  const char* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return ::getuid();
  char* end = nullptr;
  unsigned long uid = std::strtoul(text, &end, 10);
  return *end == '\0' && uid < UINT_MAX ? static_cast<uid_t>(uid) : 0;
}

bool checkFolder(const std::string& dir, std::string* why) {
  char real[PATH_MAX];
  if (dir.empty() || dir.front() != '/' || !::realpath(dir.c_str(), real) || dir != real) {
    *why = "the machine folder must be an absolute path without links: " + dir;
    return false;
  }
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    *why = "cannot open the machine folder " + dir;
    return false;
  }
  if (st.st_uid != askingUser() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    *why = "the machine folder " + dir + " is not the caller's own";
    return false;
  }
  return true;
}

}  // namespace

bool take(std::vector<std::string>& args, std::string* why) {
  std::string machine, cwd;
  size_t i = 0;
  for (; i + 1 < args.size(); i += 2) {
    if (args[i] == "--machine") machine = args[i + 1];
    else if (args[i] == "--cwd") cwd = args[i + 1];
    else break;
  }
  if (i >= args.size()) {
    *why = "no tool named after --machine";
    return false;
  }
  if (!checkFolder(machine, why)) return false;
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
    *why = "cannot enter " + cwd;
    return false;
  }
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  std::string keep = pkexecUid ? pkexecUid : "";
  ::clearenv();
  ::setenv("PATH", kRootPath, 1);
  ::setenv("MACSIM_ROOT", machine.c_str(), 1);
  if (!keep.empty()) ::setenv("PKEXEC_UID", keep.c_str(), 1);
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  setInvokedPath(args.front());
  return true;
}

const std::string& invokedPath() { return invoked(); }
void setInvokedPath(std::string path) { invoked() = std::move(path); }

std::optional<User> owner(const std::string& folder) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || st.st_uid == 0) return std::nullopt;
  return User{st.st_uid, st.st_gid};
}

bool actForOwner(const std::string& folder) {
  const auto user = owner(folder);
  if (!user || acting()) return true;
  // The user's own groups, so group rights in the folder stay what they are.
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  const struct passwd* pw = ::getpwuid(user->uid);
  if (!pw || ::getgrouplist(pw->pw_name, user->gid, groups.data(), &count) < 0) {
    groups = {user->gid};
    count = 1;
  }
  groups.resize(static_cast<size_t>(count));
  if (::setgroups(groups.size(), groups.data()) != 0) return false;
  ::setfsgid(user->gid);
  ::setfsuid(user->uid);
  // setfs*id report the previous id; a second call reports the one now held.
  if (static_cast<uid_t>(::setfsuid(user->uid)) != user->uid || static_cast<gid_t>(::setfsgid(user->gid)) != user->gid) {
    return false;
  }
  acting() = Acting{*user, folder};
  return true;
}

std::optional<User> actingFor() {
  return acting() ? std::optional<User>(acting()->user) : std::nullopt;
}

bool attachedDevice(const std::string& folder, const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && vc::HostAttachments::recorded(folder, st.st_rdev);
}

int openBacking(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd >= 0 || !acting() || (errno != EACCES && errno != EPERM)) return fd;
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0 || !S_ISBLK(before.st_mode) ||
      !vc::HostAttachments::recorded(acting()->folder, before.st_rdev)) {
    errno = EACCES;
    return -1;
  }
  {
    RootFiles root;
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  }
  struct stat opened {};
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISBLK(opened.st_mode) || opened.st_rdev != before.st_rdev)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

RootFiles::RootFiles() {
  if (!acting()) return;
  ::setfsuid(0);
  ::setfsgid(0);
}

RootFiles::~RootFiles() {
  if (!acting()) return;
  ::setfsgid(acting()->user.gid);
  ::setfsuid(acting()->user.uid);
}

}  // namespace macsim::RootSide
