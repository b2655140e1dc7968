// RootMonitor: root's monitor of one raised session (RootSide), the one
// process of root's that holds the session's host devices, their holds and
// its state. It is started by the raised process before the worker; its
// standard streams lead to /dev/null, and it reads and writes only its own
// socket to the raised process (the porter, ChannelPorter), which carries
// the worker's frames. So it waits on nothing the user can touch: its
// socket, the worker's end (a pidfd), a detach's notice (DeviceHolds), its
// own tools and devices, each no longer than the session's deadline.
//
// It keeps the call's session slot (SessionSlots, taken by the raised
// process for a call raised through pkexec) and opens the devices root's record names for the
// user (OpenedDevices), tells the raised process which (or why it
// refuses), learns the worker's pid, then answers the worker's requests
// (MonitorSession, each bounded by what it needs: a frame's size, the bytes
// root reads for it, a deadline, and only while the worker is there,
// WorkerWatch): read, write or clear a range of one of those devices
// (DeviceRange), run a DeviceCommand on one (DeviceService), record the
// applications of an installed package (CheckedPackage), name the disk a
// device an administrator attaches became. Once the session ends (a request
// refused, its deadline passed, the worker ended or hung up, a detach told
// it to let a device go) it closes everything and exits at once; the raised
// process ends the worker within seconds. Root's processor time, which the
// session counts (MonitorSession), is the monitor's with its tools and the
// raised process's, which carries every byte of the worker's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/RootSide.h"

namespace macsim::RootMonitor {

struct Setup {
  uid_t owner = 0;
  int slot = -1;                   // the call's session slot (through pkexec), kept until the monitor ends
  std::string tool;                // the call as root received it
  std::vector<std::string> args;
  std::optional<dev_t> attaching;  // the device an administrator's attach recorded
  std::chrono::steady_clock::time_point deadline;
};

// In the forked monitor: runs the session on `end` (its socket to the
// raised process) and exits.
[[noreturn]] void run(int end, const Setup& setup);

// In the raised process: what the monitor opened (true), or why it refused
// (false, with `why`), waiting at most `limit`.
bool opened(int end, std::vector<RootSide::HostDevice>& devices, std::string* why, std::chrono::seconds limit);
// In the raised process: the worker it started, for the monitor to watch;
// true once the monitor watches it (the worker may be reaped from then on).
bool tellWorker(int end, pid_t worker, std::chrono::seconds limit);

}  // namespace macsim::RootMonitor
