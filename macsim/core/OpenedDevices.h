// OpenedDevices: the host devices root opened for one session (RootSide):
// those root's own record names for the user, each as the record names it
// (HostAttachments::open) and only while no host mount uses it, held
// (DeviceHolds) from before it is opened until after it is closed, and kept
// only when the record still names it once it is held (a detach that
// forgot it earlier told only the sessions that held it then).
//
// Root's record stays the authority for every request: standing() says
// whether it still names the device with the number and identity root
// opened, and no detach told the session to let it go.
//
// A volume has one writer, root's own too: root claims (WriteClaims) the
// bytes the session writes before it writes them, as an NFS app claims the
// partition it serves, and keeps each claim until the session ended. So a
// session writes no bytes an app serves, and no app serves bytes a session
// writes.
//
// They live in root's monitor alone (RootMonitor): the worker learns only
// what list() tells, which devices root serves, their numbers and sizes.
// The monitor closes them once the session ended.
//
// Threads: one, the monitor's.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DeviceIdentity.h"
#include "Platform/FolderFd.h"
#include "Platform/RootRecord.h"
#include "Platform/UniqueFd.h"
#include "Platform/DeviceHolds.h"
#include "Platform/WriteClaims.h"
#include "core/RootSide.h"

namespace macsim {

class OpenedDevices {
 public:
  struct Device {
    RootSide::HostDevice device;
    vc::DeviceIdentity identity;
    // Root's, closed in the worker; the hold outlives the device's descriptor.
    std::optional<vc::DeviceHolds::Hold> hold;
    vc::UniqueFd fd;
    // The session's one claim of the device's bytes, and the ranges of the
    // device it covers (start -> end, apart from each other), kept until
    // the session ends.
    std::optional<vc::WriteClaims::Claim> claim;
    std::map<uint64_t, uint64_t> claimed;
  };

  OpenedDevices() = default;
  // The devices root's record names for `owner`, opened as above.
  static OpenedDevices open(uid_t owner);

  // What the worker is told of them: their numbers and sizes.
  std::vector<RootSide::HostDevice> list() const;
  // The device whose number is `text` ("major:minor"), if root opened it.
  const Device* byNumber(const std::string& text) const;
  bool standing(const Device& device) const;
  // The notices of the holds: readable once a detach told the session to end.
  std::vector<int> notices() const;
  // The bytes [offset, offset + length) of `device` (one of these) claimed
  // for the session's writes: "" once they are, else why not (another
  // writer has some of them: an NFS app that serves them, or another
  // session). Never waits.
  std::string claim(const Device& device, uint64_t offset, uint64_t length);

  void closeAll();

 private:
  std::vector<Device> devices_;
  std::optional<vc::RootRecord::Folder> records_;
  vc::FolderFd claims_;  // root's devices folder, where the claims' files lie
};

// "major:minor", as requests name a device.
std::string numberText(dev_t rdev);

}  // namespace macsim
