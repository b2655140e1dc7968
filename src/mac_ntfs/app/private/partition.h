// Partition: one partition that NTFSServer hands to an instance of the NFS
// app. Owns the instance's connection and the request's MessageMount, chooses
// the folder under the machine's Volumes on which the export is mounted and
// the NFS host name, and runs the mount.
//
// Threads: start() and the destructor run under the server lock; nfs_mount()
// on the caller of NTFSServer::mount. The host-name table is shared by all
// partitions and has a lock of its own.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "mac_ntfs/app/NfsProtocol.h"

namespace Internal {

class Partition {
 public:
  Partition(int server_poll, std::string name, std::string disk_name, std::string volume_name,
            std::string disk_identifier, const nfsproto::MessageMount& message);
  ~Partition();
  Partition(const Partition&) = delete;
  Partition& operator=(const Partition&) = delete;

  // 0 sent; -1 the message could not be written.
  int start(int connection, pid_t peer);
  // 0 sent; -1 the request could not be written.
  int status();
  // 0 the export is mounted on mount_point(); otherwise the mount's failure.
  int nfs_mount();
  void generate_mount_point();
  // False when the hosts file refused the name (a control character in it).
  bool append_host_name();

  const std::string& name() const { return name_; }
  const std::string& disk_name() const { return disk_name_; }
  const std::string& disk_identifier() const { return disk_identifier_; }
  const std::string& host_name() const { return host_name_; }
  int fd() const { return connection_; }
  pid_t peer() const { return peer_; }
  int port() const { return message_.port; }
  const std::string& mount_point() const { return mount_point_; }

  // Tests: the process-wide host-name table.
  static std::map<std::string, std::string> hostnames_for_tests();
  static void clear_hostnames_for_tests();

 private:
  int server_poll_;
  int connection_ = -1;
  pid_t peer_ = 0;
  nfsproto::MessageMount message_;
  std::string name_;
  std::string disk_name_;
  std::string host_name_;
  std::string disk_identifier_;
  std::string volume_name_;
  std::string mount_point_;
};

// "a  b" -> "a_b": every run of blanks becomes one "_".
std::string replace_spaces(const std::string& text);
// A volume name as one folder name: "/" becomes ":" (as the system shows it),
// and names that would leave the folder ("", ".", "..") become "Untitled".
std::string folder_name(const std::string& volume_name);

}  // namespace Internal
