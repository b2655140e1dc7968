/*
 * Opens log files for appending inside a folder held by its descriptor. open() tells the refusal
 * log from the partition logs by name: the first is moved aside by size before it is opened, the
 * second is emptied by size after. Before a new partition log is created, makeRoom() deletes old
 * ones, so the check for existence has to come first.
 */
#include "mac_ntfs/nfsapp/AppLogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace AppLogs {
namespace {

constexpr char kPrefix[] = "qmx_nfs_";
constexpr char kSuffix[] = ".log";

bool isPartitionLog(const std::string& name) {
  const std::string prefix = kPrefix, suffix = kSuffix;
  // The size test is strict, so "qmx_nfs_.log" with nothing between prefix and suffix is no
  // partition log.
  return name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Removes the partition logs least recently written until there is room for one more.
void makeRoom(const vc::FolderFd& folder) {
  const auto names = vc::FolderFd::namesIn(folder.get());
  if (!names) return;
  std::vector<std::pair<int64_t, std::string>> logs;
  for (const std::string& name : *names) {
    struct stat st {};
    if (!isPartitionLog(name) || ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    logs.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, name);
  }
  std::sort(logs.begin(), logs.end());
  // Leaves 15 at most, since the caller adds one: with 18 logs, i runs over 0, 1 and 2 and the
  // three oldest go.
  for (size_t i = 0; i + kMaxPartitionLogs <= logs.size(); ++i) ::unlinkat(folder.get(), logs[i].second.c_str(), 0);
}

int appending(const vc::FolderFd& folder, const std::string& name) {
  return folder.openFile(name, O_WRONLY | O_CREAT | O_APPEND, 0600);
}

}  // namespace

std::string partitionLog(const std::string& identifier) { return kPrefix + identifier + kSuffix; }

int open(const vc::FolderFd& folder, const std::string& name) {
  if (!folder || !vc::FolderFd::singleName(name)) return -1;
  struct stat st {};
  const bool exists = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (name == kRefusals) {
    if (exists && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= kMaxBytes) {
      ::renameat(folder.get(), name.c_str(), folder.get(), (name + ".old").c_str());
    }
    return appending(folder, name);
  }
  if (!isPartitionLog(name)) return -1;
  // Reopening an existing log must not push out another one.
  if (!exists) makeRoom(folder);
  const int fd = appending(folder, name);
  if (fd >= 0 && ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxBytes) {
    (void)!::ftruncate(fd, 0);
  }
  return fd;
}

}  // namespace AppLogs
