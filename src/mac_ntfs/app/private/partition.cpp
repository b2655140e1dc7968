/*
 * Carries one partition from its app connection to a mounted folder. Starting it picks a free
 * mount point, puts it into the mount message and sends that to the app; nfs_mount then mounts the
 * export, using the mount point and port held in the same message. Since the mount goes by host
 * name, each partition claims one in a table shared by the process. The claim outlives the hosts
 * file entry and is given up in the destructor, unless the mount is still listed.
 */
#include "mac_ntfs/app/private/partition.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "Platform/Paths.h"
#include "mac_ntfs/app/private/HostsFile.h"
#include "mac_ntfs/app/private/SystemCommands.h"
#include "mac_ntfs/app/private/nfs_log.h"

namespace Internal {
namespace {

// Held across the whole search for a name and the hosts file entry, so two partitions cannot find
// the same name free.
std::mutex g_hostnames_mutex;
std::map<std::string, std::string> g_hostnames;  // host name -> disk identifier; guarded

constexpr size_t kMaxNameBytes = 512;
constexpr auto kWriteLimit = std::chrono::seconds(5);

std::string cut(const std::string& s) { return s.size() > kMaxNameBytes ? s.substr(0, kMaxNameBytes) : s; }

bool exist_mount_disk(const std::string& host) {
  // An empty host is ruled out first, as ":/" alone could match another mount. The colon ends the
  // name, so "USB" is not found in "USB_1:/".
  return !host.empty() && mountListing().find(host + ":/") != std::string::npos;
}

}  // namespace

// A run of blanks becomes one underscore: "My  Disk" gives "My_Disk". A host name with blanks
// would be split into several fields in the hosts file.
std::string replace_spaces(const std::string& text) {
  std::string out;
  bool inRun = false;
  for (char c : text) {
    if (c == ' ') {
      if (!inRun) out += '_';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out;
}

// The result is always a single path component: "A/B" becomes "A:B", and "." or ".." cannot lead
// out of the volumes folder.
std::string folder_name(const std::string& volume_name) {
  std::string name = volume_name;
  for (char& c : name) {
    if (c == '/') c = ':';
  }
  if (name.empty() || name == "." || name == "..") return "Untitled";
  return name;
}

Partition::Partition(int server_poll, std::string name, std::string disk_name, std::string volume_name,
                     std::string disk_identifier, const nfsproto::MessageMount& message)
    : server_poll_(server_poll),
      message_(message),
      name_(std::move(name)),
      disk_name_(std::move(disk_name)),
      disk_identifier_(std::move(disk_identifier)),
      volume_name_(std::move(volume_name)) {}

Partition::~Partition() {
  // While the mount is still listed the name stays claimed, so another disk cannot take it.
  if (!host_name_.empty() && !exist_mount_disk(host_name_)) {
    std::lock_guard lock(g_hostnames_mutex);
    g_hostnames.erase(host_name_);
  }
  if (connection_ >= 0) {
    ::epoll_ctl(server_poll_, EPOLL_CTL_DEL, connection_, nullptr);
    ::close(connection_);
  }
}

// Takes ownership of the connection, even when the write fails: the destructor closes it. The
// mount point must be in the message before it is sent, and a second start keeps the one already
// chosen.
int Partition::start(int connection, pid_t peer) {
  nfs_logger_log(NFS_DEBUG, "Enter Partition::start()\n");
  if (mount_point_.empty()) generate_mount_point();
  nfsproto::copyField(message_.mount_point, sizeof message_.mount_point, mount_point_);
  connection_ = connection;
  peer_ = peer;
  nfs_logger_log(NFS_DEBUG, "write message to nfs app fd = %d\n", connection);
  return nfsproto::writeAll(connection, &message_, sizeof message_, kWriteLimit) ? 0 : -1;
}

// Success means only that the request was written; the answer is not read here.
int Partition::status() {
  int32_t request = nfsproto::kStatusRequest;
  return nfsproto::writeAll(connection_, &request, sizeof request, kWriteLimit) ? 0 : -1;
}

void Partition::generate_mount_point() {
  nfs_logger_log(NFS_DEBUG, "Enter Partition::generate_mount_point()\n");
  volume_name_ = cut(volume_name_);
  // The mount-point field holds 1024 bytes with its terminator.
  std::string base = vc::Paths::volumesFolder() + "/" + folder_name(volume_name_);
  std::string candidate = base;
  nfs_logger_log(NFS_DEBUG, "check mount point : %s\n", candidate.c_str());
  std::string listing = mountListing();
  // The candidate is searched as text within the listing, so a longer path containing it also
  // counts as taken. Suffixes go on the base: Data, Data_1, Data_2.
  for (int n = 1; contains_ignore_case(listing, candidate); ++n) {
    candidate = base + "_" + std::to_string(n);
    nfs_logger_log(NFS_DEBUG, "Mount point: %s\n", candidate.c_str());
  }
  mount_point_ = candidate;
  nfs_logger_log(NFS_DEBUG, "check mount point : %s end\n", candidate.c_str());
}

bool Partition::append_host_name() {
  disk_name_ = cut(replace_spaces(disk_name_));
  std::string candidate = disk_name_;
  std::lock_guard lock(g_hostnames_mutex);
  for (int n = 1;; ++n) {
    nfs_logger_log(NFS_DEBUG, "check hostname : %s\n", candidate.c_str());
    auto owner = g_hostnames.find(candidate);
    // A name is free only when neither the table nor the hosts file has it. If "USB" is claimed by
    // disk4, disk5 moves on to "USB_1".
    if (owner == g_hostnames.end() && !HostsFile::contains(candidate)) {
      nfs_logger_log(NFS_DEBUG, "hostname %s is not used\n", candidate.c_str());
      g_hostnames[candidate] = disk_identifier_;
      break;
    }
    nfs_logger_log(NFS_DEBUG, "hostname %s is used\n", candidate.c_str());
    // The same disk takes its earlier claim again, so a remount keeps its host name.
    if (owner != g_hostnames.end() && owner->second == disk_identifier_) break;
    nfs_logger_log(NFS_DEBUG, "hostname %s is used by %s\n", candidate.c_str(),
                   owner == g_hostnames.end() ? "" : owner->second.c_str());
    candidate = disk_name_ + "_" + std::to_string(n);
  }
  host_name_ = candidate;
  return HostsFile::append(host_name_);
}

int Partition::nfs_mount() {
  bool made = vc::Paths::makeFolders(mount_point_);
  nfs_logger_log(NFS_DEBUG, "nfs_mount make mount_point: %d %s \n", made ? 0 : 1, mount_point_.c_str());
  if (!made) return -1;
  if (!append_host_name()) {
    nfs_logger_log(NFS_ERROR, "nfs_mount: the host name cannot go into the hosts file\n");
    return -1;
  }
  std::string port = std::to_string(message_.port);
  std::string options = "port=" + port + ",mountport=" + port +
                        ",nfsvers=3,timeo=60000,rsize=32768,wsize=32768,nolock,tcp";
  auto result = runTool("mount", {"-t", "nfs", "-o", options, host_name_ + ":" + mount_point_, mount_point_});
  // The entry is needed only while mount resolves the name, so it goes whether or not the mount
  // succeeded. The claim in the table stays.
  HostsFile::remove(host_name_);
  nfs_logger_log(NFS_DEBUG, "nfs_mount: %d %s \n", result.status, mount_point_.c_str());
  return result.status;
}

// Returns a copy, so the caller can read it without the mutex.
std::map<std::string, std::string> Partition::hostnames_for_tests() {
  std::lock_guard lock(g_hostnames_mutex);
  return g_hostnames;
}

void Partition::clear_hostnames_for_tests() {
  std::lock_guard lock(g_hostnames_mutex);
  g_hostnames.clear();
}

}  // namespace Internal
