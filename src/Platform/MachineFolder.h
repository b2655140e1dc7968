// MachineFolder: a user's macsim machine folder as a program running as root
// for that user (the NFS app) holds it. The folder is opened once, without
// following a link on the way, and checked on that descriptor: a folder of
// the user's that nobody else may write, and one the user reaches by that
// path too. Root never goes back to its path: a path checked first and used
// later can be swapped in between (a machine.json that is a FIFO would hold
// root right there), a descriptor cannot. Every refusal reads the same
// (refusal()) and costs root the same work: the user's own view is asked
// first, in every case (a child dropped to the user walks the path), and
// root walks it only once that child reached a folder, which root's walk
// must then reach too; a different answer, or more work, would tell the
// user what a folder only root may enter holds.
//
// Through the descriptor: machine.json and the other files root reads are
// plain files opened without waiting (never a link, a FIFO or a device) and
// read up to a bound; a disk image is opened below the folder's "images"
// without links, and only when the owner owns it; a host block device only
// as root's own record names it for the owner (HostAttachments::open): the
// machine's "device" text must be a path the record holds, and that text is
// never opened, even to check it. A changed image is probed
// again by macsim run as the owner (UserRights: their account's groups,
// never the folder's group), never as root; a test may hold that probe at
// the pause point "nfs-probe", once it dropped, and the owner's walk of the
// path at "walk-as-user". Each child of the user's
// has UserRights::kAnswerTime to answer; one that does not is ended and the
// step refused, saying so (UserRights::unansweredText).
//
// Threads: one object per thread. open(), openOwned() and refresh() fork:
// call them while the process has one thread, and before it enters
// namespaces of its own (the child is the user's to trace).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/DeviceNodes.h"
#include "Platform/FolderFd.h"
#include "Platform/RootRecord.h"
#include "Platform/UserRights.h"

namespace vc {

namespace HostAttachments {
struct Device;
}

class MachineFolder final : public MachineSource {
 public:
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;
  // machine.json, as root reads it: every real machine's file fits many
  // times over, and root's memory for its parse stays small.
  static constexpr size_t kMaxMachineBytes = size_t{4} << 20;

  // `path` (absolute, no link in it) when it is a folder of `owner` that
  // nobody else may write and that `owner` reaches by `path`; nothing (with
  // refusal(path) in `why`, or UserRights::unansweredText() when the
  // owner's walk did not answer) otherwise.
  static std::optional<MachineFolder> open(const std::string& path, uid_t owner, std::string* why);
  // The same folder opened again by its path, as this process sees it now
  // (once it entered mounts of its own); nothing (with `why`) when the path
  // leads elsewhere now.
  std::optional<MachineFolder> reopen(std::string* why) const;

  // What every refusal of the machine folder `path` says.
  static std::string refusal(const std::string& path);
  // open()'s check alone: `path` opened when it is a folder of `owner` that
  // nobody else may write, the very folder `owner` reaches by it (asked
  // first, by a child dropped to `owner`, unless this process runs as
  // `owner`); else nothing, with refusal(path). Forks, as open() does.
  static FolderFd openOwned(const std::string& path, uid_t owner, std::string* why);
  // `path`, walked now with this process's rights, leads to `folder`.
  static bool leadsTo(const std::string& path, const FolderFd& folder);

  // The folder's owner: their account (uid, primary group, group list).
  const UserRights::User& owner() const { return owner_; }
  const FolderFd& fd() const { return fd_; }
  // Root's records for the owner, opened with the folder (nothing unless
  // this process is root): every later look at them goes through this
  // descriptor, in whatever mounts the process entered since.
  const RootRecord::Folder* records() const { return records_.get(); }

  // MachineSource: root() is the path as it was named (stored image paths
  // and mount points are written relative to it).
  std::string root() const override { return path_; }
  std::optional<std::string> machineText() const override { return readFile("machine.json", kMaxMachineBytes); }
  std::optional<Stamp> imageStamp(const std::string& backingPath) const override;
  // macsim refresh on this folder, run as its owner; false (and
  // probeUnanswered()) when that process did not answer in time.
  bool refresh() const override;
  bool probeUnanswered() const { return probeUnanswered_; }

  std::optional<DeviceWindow> resolve(std::string_view devicePath) const { return DeviceNodes::resolveIn(*this, devicePath); }
  // The plain file `name` directly in the folder, at most `maxBytes`.
  std::optional<std::string> readFile(const std::string& name, size_t maxBytes) const;
  // The backing of `window` (resolved in this folder) opened with O_RDWR or
  // O_RDONLY; -1 (with `why`) for anything but the owner's image below
  // "images" or a host device root recorded for the owner (opened from the
  // record, reached through records(), not from the machine's text). `held`: the device the caller
  // holds (DeviceHolds), which root's record must still name for the owner
  // at this path, with its number and identity, for it to be opened.
  int openBacking(const DeviceWindow& window, bool writable, std::string* why = nullptr,
                  const HostAttachments::Device* held = nullptr) const;
  // The folder `name` in the machine's Volumes, reached without links; made
  // (the owner's, mode 0755) when missing.
  FolderFd volumeFolder(const std::string& name) const;

 private:
  MachineFolder(FolderFd fd, std::string path, UserRights::User owner,
                std::shared_ptr<const RootRecord::Folder> records)
      : fd_(std::move(fd)), path_(std::move(path)), owner_(std::move(owner)), records_(std::move(records)) {}
  // `backingPath` as names below the folder ("images/a.img"), or "".
  std::string below(const std::string& backingPath) const;
  // The folder holding the last name of `relative` and that name.
  FolderFd parentOf(const std::string& relative, std::string* name) const;

  FolderFd fd_;
  std::string path_;
  UserRights::User owner_;
  std::shared_ptr<const RootRecord::Folder> records_;
  mutable bool probeUnanswered_ = false;
};

}  // namespace vc
