// DeviceService: root's monitor's side of a device command (RootSide): a
// DeviceCommand the worker asks root to run on a host device root opened.
//
// Root checks the request in order of cost. First what costs nothing but
// the request's own words: the command (its verb, numbers and labels), the
// size of its input (only a copy takes one: a file no larger than the
// device, or a staging image of at most StagingImage::kMaxBytes), and the
// session's turn for it (MonitorSession::device: the call's kind, the
// counts, the caps, the processor time). Only then does root take bytes of
// the user's (RequestBytes, once it answered kGo): a staging image's into a
// sealed memory file of root's own, whose files it counts against the
// session; and it looks at the FAT volume a folder or copy command walks
// (FatVolume), that look bounded by the session's processor time. A file
// copy's bytes go from the channel into the tool's standard input, a pipe
// of root's, while the tool runs, and exactly as many as the request
// counted. The tool then runs on root's
// descriptor ("/dev/fd/3") in a folder of root's, with a clean environment
// and no option, path or variable of the worker's, within its time limit
// and the session's deadline, ended as soon as the worker is gone, and held
// to the processor limit the session gives it (MonitorSession::toolCpuLimit,
// asked once: none left, no run).
//
// A command that writes runs only once the bytes it writes are claimed
// for the session (DeviceRange::Claimer), after root's looks and before the
// tool starts: a table change (write-table, set-type, delete) the whole
// device, since it changes what every partition is; a folder or copy
// command the FAT volume it writes, as its boot record gives it. Bytes
// another writer has (an NFS app serving them) refuse the command, saying
// they are in use, with nothing written; the session goes on. Looks
// (read-table, probe) claim nothing.
//
// Threads: the monitor's.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "Platform/UniqueFd.h"
#include "core/DeviceRange.h"
#include "core/MonitorSession.h"
#include "core/OpenedDevices.h"
#include "core/WorkerWatch.h"

namespace macsim {

// What the monitor answers a request, and whether it served it: a refused
// request ends the session.
struct Answer {
  std::vector<std::string> reply;
  bool served = false;
};

namespace DeviceService {

// `parts`: the input's size, then a DeviceCommand's parts; `owner`: the
// user the session serves. Answered "1"/"0", the exit status, standard
// output and error, and why it did not start.
Answer serve(const std::vector<std::string>& parts, const OpenedDevices::Device& device, uid_t owner,
             const WorkerWatch& watch, MonitorSession& session, const DeviceRange::Claimer& claim);

}  // namespace DeviceService
}  // namespace macsim
