// NTFSServer: the engine of the NTFS write service. It hands each NTFS
// partition to an instance of the NFS app (one process per partition), which
// serves the partition's file system over NFS, and then mounts that export
// on a folder under the machine's Volumes.
//
// The NFS app instances connect back on a Unix stream socket in a private
// folder (mode 0700); a peer of another user is refused (SO_PEERCRED). Every
// wait (a reply, a status answer, a write) has a time limit.
//
// Threads: mount, umount, status, info and capacity from any thread (mounts
// take turns, status requests take turns); start and stop from one thread.
// The accept and poll threads are the server's own; the unmount callback runs
// on the poll thread, never under the server lock.
#pragma once

#include <sys/socket.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "mac_ntfs/app/Channel.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/app/driver_event_manager.h"

namespace Internal {
class Partition;
}

struct MountResult {
  int32_t code = 0;
  char mount_point[1024] = {};
  char reserved[1024] = {};
};

struct PartitionStatus {
  std::string partition;  // whose answer it is
  int32_t status = -1;
};

struct CapacityInfo {
  uint64_t total = 0;
  uint64_t available = 0;
};

struct PartitionInfo {
  CapacityInfo capacity;
  int32_t status = -1;
  char mount_point[1028] = {};
};

enum UMountErrorCode : int { UMOUNT_OK = 0 };

class NTFSServer {
 public:
  using UmountCallback = std::function<void(const std::string& partition, UMountErrorCode code)>;

  struct Limits {
    std::chrono::milliseconds mountResult{std::chrono::seconds(120)};
    std::chrono::milliseconds statusAnswer{std::chrono::seconds(10)};
    std::chrono::milliseconds message{std::chrono::seconds(5)};
    // A server that is not root starts the app through pkexec; a test's
    // stand-in app is started as it is.
    bool raise = true;
  };

  explicit NTFSServer(std::string app_path);
  NTFSServer(std::string app_path, Limits limits);
  ~NTFSServer();
  NTFSServer(const NTFSServer&) = delete;
  NTFSServer& operator=(const NTFSServer&) = delete;

  int start(const std::string& log_dir, int level);
  int stop();
  MountResult mount(const std::string& partition, const std::string& disk_name, const std::string& volume_name,
                    const std::string& disk_identifier, const nfsproto::bitlocker_pwd_info* credentials);
  int umount(const std::string& partition);
  int status(const std::string& partition);
  PartitionInfo info(const std::string& partition);
  int capacity(const std::string& partition, CapacityInfo& out);
  void set_umount_callback(UmountCallback callback);

  // How the app is started: directly (root; the socket then in
  // nfsproto::kSocketVariable), or raised, through pkexec by its absolute
  // path with the socket as the last argument (pkexec passes no variable on).
  static std::vector<std::string> app_command(const std::string& app, bool raise, int port, int level,
                                              const std::string& machine, const std::string& socket);

  int listening_port() const { return port_; }
  const std::string& socket_path() const { return socket_path_; }
  DriverEventManager* driver_events() { return events_.get(); }
  bool is_served(const std::string& partition);
  size_t pending_count();

 private:
  int init_log(const std::string& dir, int level);
  bool dev_umount(const std::string& partition);
  int start_nfs_app();
  void accept_loop();
  void poll_loop();
  void handle_message(int32_t type, int connection, const std::vector<uint8_t>& bytes);
  void remove_partition(int connection);
  // Under the server lock, for a partition leaving the table on a thread
  // other than the poll thread: what the caller destroys after the lock
  // (nothing when the poll thread is to close its connection).
  std::shared_ptr<Internal::Partition> retire_locked(std::shared_ptr<Internal::Partition> partition);
  void close_listening();
  bool accepts_peer(const ucred& peer);
  UmountCallback callback();
  // The three approvals of the disk-arbitration session.
  bool approve_mount(const std::string& name);
  bool approve_eject(const std::string& disk);
  void disappeared(const std::string& name);

  std::string app_path_;
  Limits limits_;
  int poll_fd_ = -1;    // epoll over the NFS app connections and wake_fd_
  int wake_fd_ = -1;    // eventfd that ends both threads
  int listen_fd_ = -1;
  int port_ = -1;
  std::string private_dir_;
  std::string socket_path_;
  std::string log_dir_;
  int level_ = 1;
  std::atomic<bool> running_{false};
  std::thread accept_thread_;
  std::thread poll_thread_;

  std::mutex callback_lock_;  // guards umount_callback_
  UmountCallback umount_callback_;

  std::mutex lock_;  // the server lock: the three containers below
  std::list<std::shared_ptr<Internal::Partition>> pending_;
  std::map<std::string, std::shared_ptr<Internal::Partition>> mounted_;
  std::set<int> strays_;  // connections that belong to no partition
  std::map<int, std::shared_ptr<Internal::Partition>> closing_;  // dropped, connection shut down, by descriptor

  std::mutex spawn_lock_;          // held while an app is started: its pid is known before it is accepted
  std::set<pid_t> started_apps_;  // apps started and not yet accepted (spawn_lock_)

  std::mutex mount_turn_;   // one mount at a time: they share the mount channel
  std::mutex status_turn_;  // one status request at a time
  Channel<MountResult> mount_channel_;
  Channel<PartitionStatus> status_channel_;
  std::unique_ptr<DriverEventManager> events_;
};
