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
// user's account from the user database (never the folder's group). Root's
// own folder is root's business. For a user's folder, root splits in three:
// - root's monitor (RootMonitor), forked first: the one process that holds
//   the session's host devices (those root's own record names for the
//   user, each as the record names it and only while its number and
//   identity still match, each held, OpenedDevices, DeviceHolds), its slot
//   (SessionSlots) and its state, and answers the worker's requests. It
//   keeps none of the user's standard streams and reads only its own
//   socket.
// - the worker, forked once the monitor said which devices it opened: it
//   keeps no descriptor but its channel and standard streams, drops fully
//   to the owner (groups, real, effective and saved ids, a session of its
//   own without a controlling terminal) and does the call, holding no
//   descriptor of a device (so nothing of the user's keeps one once the
//   call ended, whatever it left behind); it names a device only by number
//   among those root opened. For an administrator's command its standard
//   streams are root's sockets (WorkerOutput), never the administrator's.
// - the raised process itself (ChannelPorter): it hands the user's
//   standard streams to the worker (the worker holds them before it drops,
//   so no close of root's is their last), carries the worker's frames to the
//   monitor and back, ends the worker once the session ended (a few seconds
//   after, at its deadline at the latest) and exits as the worker did. It
//   holds nothing a detach or another user waits for.
// A raised call's slot (SessionSlots), taken before anything else, is held
// by the raised process and the monitor alike: it is free once both ended.
// The channel carries bytes only (MonitorChannel): a write's bytes, a
// package's and a file copy's come as frames on root's own end, and that
// end refuses descriptors where the kernel can. The monitor does the I/O
// and runs the command's tool on root's own descriptor ("/dev/fd/3"), in a
// folder of root's, with no option, path or variable of the worker's, with
// a clean environment (so no tool start of root's carries pkexec's
// variables), and after looking itself at the FAT volume a folder or copy
// command walks (FatVolume). A package is recorded only from bytes root
// read itself, against a digest the call named when root received it
// (CheckedPackage); the worker's word on what it installed is not taken.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FolderFd.h"
#include "Platform/ProcessRunner.h"
#include "Platform/UserRights.h"
#include "image/DeviceCommand.h"

namespace macsim::RootSide {

inline constexpr char kRootPath[] = "/usr/sbin:/usr/bin:/sbin:/bin";

// `args` starts with "--machine": takes the leading options off, leaving
// TOOL args…, and sets the machine up as above. Raised, the call first
// takes one of the user's session slots (SessionSlots), which every root
// process of the call holds until it ends. False (with `why`) when no slot
// is free or the folder fails its check; nothing may run then.
bool take(std::vector<std::string>& args, std::string* why);

// The user who asked: pkexec's PKEXEC_UID, else the real uid; -1 when
// PKEXEC_UID is no uid.
uid_t askingUser();

// pkexec started this process for a user (its PKEXEC_UID is set) and it runs
// with root's rights. Raised, macsim has one door: the --machine form (not
// its tied start, whoever the parent is).
bool raised();

// The tool's path as it was called: argv[0], or the TOOL named after --machine.
const std::string& invokedPath();
void setInvokedPath(std::string path);

// An administrator's command (attach, detach): the machine folder it opened
// itself, without following a link, and took the owner from; enter() then
// uses that very folder rather than opening its path again.
void useFolder(vc::FolderFd folder);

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
// A write's bytes travel in its request. `why`, when given, takes root's
// words for a read or write that failed (the system's error among them).
// `pastCache`: what the device itself holds, not the kernel's cache of it
// (a verify's read).
bool readDevice(const HostDevice& device, uint64_t offset, char* into, size_t n, bool pastCache = false,
                std::string* why = nullptr);
bool writeDevice(const HostDevice& device, uint64_t offset, const char* from, size_t n, std::string* why = nullptr);
// [offset, offset + length) reads as zeros afterwards.
bool zeroDevice(const HostDevice& device, uint64_t offset, uint64_t length, std::string* why = nullptr);
// Root flushes its own descriptor of the device: true once the device took
// every byte written to it, by the worker's writes and root's tools alike;
// false (with `why`) when it failed one since root opened it, or root
// refused or did not answer.
bool flushDevice(const HostDevice& device, std::string* why = nullptr);
// Root claims [offset, offset + length) of the device for this call's
// writes before the first of them (a volume has one writer: none while an
// NFS app serves those bytes), for as long as the call runs; false (with
// `why`: they are in use, or root refused or did not answer) otherwise.
// Each write claims its own bytes too: a tool claims first what it will
// write, so that a refusal comes before it wrote anything.
bool claimDevice(const HostDevice& device, uint64_t offset, uint64_t length, std::string* why = nullptr);

// `command` run by the monitor on the device at `path`, one it opened
// (HostTools::runCommand, in a worker). `input`: the tool's standard input
// (-1: none), a file of the worker's (a pinned copy, or a staging image)
// whose bytes, from its start, go to root on the channel once root said go.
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
// `fd` (Pinned::PinnedFile): its bytes go to root on the channel, and root
// records them only when their digest is one the call named
// (CheckedPackage). False (with `why`, when given) when root refused or did
// not answer.
bool recordPackage(int fd, std::string* why = nullptr);

// macsim attach of a host device (an administrator's command): root
// recorded `rdev` for the machine's owner, pending, before enter(); the
// worker then reports the disk it became (reportAttached), which root's
// monitor writes into its record. A disk's name must be one root's record
// gives no other device of the user's (reservedDiskIds, in the worker).
void setAttaching(dev_t rdev);
std::vector<std::string> reservedDiskIds();
// True when this call attaches no host device.
bool reportAttached(const std::string& id, std::string* why);

// In a worker: root's monitor's pid (-1 elsewhere).
pid_t monitorPid();

}  // namespace macsim::RootSide
