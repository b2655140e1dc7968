// DeviceService: root's monitor's side of a device command (RootSide): a
// DeviceCommand the worker asks root to run on a host device root opened.
//
// Root checks the request in order of cost. First what costs nothing but
// the request's own words: the command (its verb, numbers and labels), its
// input (only a file copy takes one, as a sealed copy no larger than the
// device and mostly stored bytes, read through root's own open of it), and
// the session's turn for it (MonitorSession::device: the call's kind, the
// counts, the caps, the processor time). Only then does root look at bytes
// of the user's: a staging image's files (counted against the session), and
// the FAT volume a folder or copy command walks (FatVolume), that look
// bounded by the session's processor time. The tool then runs on root's
// descriptor ("/dev/fd/3") in a folder of root's, with a clean environment
// and no option, path or variable of the worker's, within its time limit
// and the session's deadline, ended as soon as the worker is gone, and held
// to the processor limit the session gives it (MonitorSession::toolCpuLimit,
// asked once: none left, no run).
//
// Threads: the monitor's.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "Platform/UniqueFd.h"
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

// `command`: a DeviceCommand's parts; `input`: the descriptor that came with
// the request (a file copy's bytes, or a staging image), if any; `owner`:
// the user the session serves. Answered "1"/"0", the exit status, standard
// output and error, and why it did not start.
Answer serve(const std::vector<std::string>& command, const vc::UniqueFd& input, const OpenedDevices::Device& device,
             uid_t owner, const WorkerWatch& watch, MonitorSession& session);

}  // namespace DeviceService
}  // namespace macsim
