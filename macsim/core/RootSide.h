// RootSide: how macsim works when it runs as root.
//
// The launcher runs "macsim --machine DIR [--cwd DIR] TOOL args…" in a clean
// environment; take() asks the user who asked (pkexec's PKEXEC_UID, else
// our real uid) first: a child dropped to that user walks the path. Only
// then does root open the folder once, without following a link, and it
// refuses it unless it is the folder the user reached, the user owns it and
// nobody else may write it (MachineFolder::openOwned); the worker, once
// dropped, refuses it too unless the user still reaches that very folder by
// the path. Every refusal reads the same (MachineFolder::refusal) and costs
// root the same work: none tells what a folder only root may enter holds.
// The environment is then reduced
// to a fixed PATH and the machine folder. The working folder (--cwd, an
// absolute path) is entered only by enter(), after the drop.
//
// enter(): root learns the machine folder's owner once, from the descriptor
// it opened (a failure refuses the call: nothing runs), and takes that
// user's account from the user database (never the folder's group). Root's own folder is
// root's business. For a user's folder, root takes one step of its own
// (it opens the host block devices its own record names for that user, as
// the record names them and each only while its number and identity still
// match, each held for the session (OpenedDevices, DeviceHolds), and reads
// its record of installed applications), then forks: the worker closes
// every descriptor of those devices and holds, drops fully to the owner
// (groups, real, effective and saved ids) and does the call; root stays
// behind as a monitor that answers the worker's requests (MonitorChannel,
// each bounded by what it needs: a frame's size, the bytes root reads for
// it, a deadline, and only while the worker is there, WorkerWatch; and all
// of them by the session, MonitorSession: only those the call's own run
// needs, each in its turn, within one deadline and the processor time the
// session counted, and a refused request ends the session): read, write or
// clear a range of one of those devices (DeviceRange), run a DeviceCommand
// on one (DeviceService), record the applications of an installed package,
// forget a device. A device request is served only while root's record
// still names the device as root opened it; a detach tells every session
// holding the device to end and waits until each closed it. The monitor
// waits on the channel, in every send and receive, no longer than the
// session's deadline and only while the worker is there; at the deadline it
// ends the worker too. The worker is the user's process and
// is not trusted: it holds no descriptor of a device (so nothing of the
// user's keeps one once the call ended, whatever it left behind), names a
// device only by number among those root opened, and the monitor does the
// I/O and runs the command's tool on root's own descriptor ("/dev/fd/3"), in
// a folder of root's, with no option, path or variable of the worker's,
// with a clean environment (so no tool start of root's carries pkexec's
// variables), and after looking itself at the FAT volume a folder or copy
// command walks (FatVolume). A package is recorded only from bytes root
// read itself, against a digest the call named when root received it
// (CheckedPackage); the worker's word on what it installed is not taken. A
// file the worker hands over (a package, a file to copy, a staging image)
// is taken only as a sealed memory file (Pinned::sealedSize): root, reading
// it with its own rights, then reads bytes the worker wrote, never a procfs
// or sysfs file answering root, and a tool reads it through root's own open
// of it, never through an offset the worker shares.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "Platform/UserRights.h"
#include "image/DeviceCommand.h"

namespace macsim::RootSide {

inline constexpr char kRootPath[] = "/usr/sbin:/usr/bin:/sbin:/bin";

// `args` starts with "--machine": takes the leading options off, leaving
// TOOL args…, and sets the machine up as above. False (with `why`) when the
// folder fails its check; nothing may run then.
bool take(std::vector<std::string>& args, std::string* why);

// pkexec started this process for a user (its PKEXEC_UID is set) and it runs
// with root's rights. Raised, macsim has one door: the --machine form (not
// its tied start, whoever the parent is).
bool raised();

// The tool's path as it was called: argv[0], or the TOOL named after --machine.
const std::string& invokedPath();
void setInvokedPath(std::string path);

// See above. Returns in the worker (or at once when not root); the monitor
// never returns, it exits with the worker's status. `mayBeMissing`: root
// may make a folder of its own (init). False (with `why`): nothing may run.
bool enter(const std::string& folder, bool mayBeMissing, std::string* why);

// The account of the user who asked (uid, primary group, group list, as
// the user database gives them): the worker runs as it, never with the
// machine folder's group.
using User = vc::UserRights::User;
// The user the worker runs as, if this is a worker.
std::optional<User> actingFor();

// A host device root's monitor reads and writes for the worker.
struct HostDevice {
  dev_t rdev = 0;
  uint64_t size = 0;
  uint32_t sectorSize = 512;
};
// In a worker: the host device `path` leads to now, when it is one root
// opened for this user; nothing otherwise.
std::optional<HostDevice> hostDevice(const std::string& path);
// Its bytes [offset, offset + n), `n` at most MonitorChannel::kIoBytes, read
// or written by root's monitor; false when root refused or did not answer.
bool readDevice(const HostDevice& device, uint64_t offset, char* into, size_t n);
bool writeDevice(const HostDevice& device, uint64_t offset, const char* from, size_t n);
// [offset, offset + length) reads as zeros afterwards.
bool zeroDevice(const HostDevice& device, uint64_t offset, uint64_t length);

// `command` run by the monitor on the device at `path`, one it opened
// (HostTools::runCommand, in a worker). `input`: the tool's standard input
// (-1: none), a sealed copy (Pinned::PinnedFile, or a staging image): the
// monitor reads a file of the worker's with root's rights only in that
// form, and refuses any other.
vc::ProcessResult runOnDevice(const DeviceCommand& command, const std::string& path, int input);

// The tool and arguments of this call as root received them ("macsim" and
// the command for macsim's own), set before enter(): root's monitor takes
// its session from here (MonitorSession: what the run needs, the digests
// an installer call names with -pkgDigest among it), never from the worker.
void setCall(const std::string& tool, const std::vector<std::string>& args);

// Root's record of installed applications ("<digest> <app>" lines), as root
// read it before the drop.
std::vector<std::string> installedApps();
// Asks root's monitor to record the applications of the package pinned as
// `fd` (a sealed copy, Pinned::PinnedFile): root reads the copy itself and
// records them only when its digest is one the call named (CheckedPackage).
// False (with `why`, when given) when root refused or did not answer.
bool recordPackage(int fd, std::string* why = nullptr);
// Takes a device out of root's record for the worker's user (for root's
// own machine, root's), and ends every session of root's that holds it
// (DeviceHolds::release); false when one is still there. A process that is
// neither root nor its worker has no record to change: true.
bool forgetDevice(dev_t rdev);

}  // namespace macsim::RootSide
