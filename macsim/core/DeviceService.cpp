#include "core/DeviceService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "Platform/FolderFd.h"
#include "Platform/RootState.h"
#include "image/FatVolume.h"
#include "image/HostTools.h"
#include "tools/Pinned.h"

namespace macsim::DeviceService {
namespace {

// The device a tool gets: root's own descriptor, passed to it.
constexpr char kDeviceInTool[] = "/dev/fd/3";
static_assert(vc::ProcessSpec::kPassedDescriptor == 3);

// A file the tool may read as its input: a sealed copy (Pinned::PinnedFile)
// no larger than the device it is copied onto and mostly stored bytes.
// Root runs the tool with its own rights, so the file must give the bytes
// the worker put in it: a procfs or sysfs file would answer root's rights,
// not the user's. The tool reads it through root's own open of it, from its
// start: the worker's descriptor shares its offset with the worker, who
// could move it back while the tool reads, and have root write more than it
// counted. Nothing when it is not such a copy.
vc::UniqueFd ownOpenOf(int fd, uint64_t maxBytes) {
  struct stat given {}, opened {};
  if (!Pinned::sealedSize(fd) || ::fstat(fd, &given) != 0) return {};
  vc::UniqueFd own(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
  if (!own || ::fstat(own.get(), &opened) != 0 || opened.st_dev != given.st_dev || opened.st_ino != given.st_ino ||
      !Pinned::sealedWithin(own.get(), maxBytes)) {
    return {};
  }
  return own;
}

// Root's look at FAT bytes the worker may have written; a test may hold it
// here ("fat-look"): a request the session refuses never gets this far.
std::optional<FatVolume> lookAt(int fd, uint64_t offset, uint64_t bytes, std::string* why) {
  vc::RootState::pause("fat-look");
  return FatVolume::open(fd, offset, bytes, why);
}

// The folder and copy commands run mmd or mcopy on a FAT volume the worker
// may have written: root looks at it first, for no more of its processor
// time than the session has left.
std::string volumeRefusal(const DeviceCommand& command, const OpenedDevices::Device& device, const MonitorSession& session) {
  std::string why;
  const uint64_t offset = command.volumeOffset();
  auto volume = lookAt(device.fd.get(), offset, device.device.size - std::min(offset, device.device.size), &why);
  return volume ? volume->pathRefusal(command.targets(), [&] { return session.cpuLeft().count() > 0; }) : why;
}

// mtools' configuration of a copy-files, in root's folder `work`: written
// once, its fixed text.
bool stagingConfigIn(const vc::FolderFd& work) {
  const std::string text = DeviceCommand::kStagingDrive;
  const vc::UniqueFd file(work.openFile(DeviceCommand::kStagingConfig, O_RDONLY));
  std::string found(text.size() + 1, '\0');
  if (file && ::pread(file.get(), found.data(), found.size(), 0) == static_cast<ssize_t>(text.size()) &&
      found.compare(0, text.size(), text) == 0) {
    return true;
  }
  return work.replaceFile(DeviceCommand::kStagingConfig, text);
}

// What a request's tool needs of root before it runs: the command, root's
// own open of its input, and its size. A refusal otherwise.
struct Checked {
  std::optional<DeviceCommand> command;
  vc::UniqueFd input;
  uint64_t inputBytes = 0;
  std::string refusal;
};

Checked refusedWith(const std::string& why) {
  Checked c;
  c.refusal = why;
  return c;
}

// The request's own words: nothing of the user's is read here.
Checked checkWords(const std::vector<std::string>& parts, const vc::UniqueFd& input, uint64_t deviceBytes) {
  Checked c;
  c.command = DeviceCommand::decode(parts);
  if (!c.command) return refusedWith("a request that is not one of root's commands");
  const std::string verb = c.command->verbName() + ": ";
  if (std::string why = c.command->refusal(deviceBytes); !why.empty()) return refusedWith(verb + why);
  if (c.command->takesInput() != input.valid() || (input.valid() && !Pinned::sealedSize(input.get()))) {
    return refusedWith(verb + "only a file copy takes an input, a sealed copy of the file");
  }
  if (input.valid()) {
    c.input = ownOpenOf(input.get(), deviceBytes);
    if (!c.input) return refusedWith(verb + "the copy is larger than the device, or mostly holes");
    c.inputBytes = Pinned::sealedSize(c.input.get()).value_or(deviceBytes);
  }
  return c;
}

// The looks at the user's bytes, once the session gave the request its
// turn: a staging image's files are counted, and the volume walked.
std::string lookRefusal(const Checked& c, const OpenedDevices::Device& device, MonitorSession& session) {
  const DeviceCommand& command = *c.command;
  const std::string verb = command.verbName() + ": ";
  std::string why;
  if (command.verb() == DeviceCommand::Verb::CopyFiles) {
    auto staged = lookAt(c.input.get(), 0, c.inputBytes, &why);
    const auto files = staged ? staged->topFiles(&why) : std::nullopt;
    if (!files) return verb + why;
    if (why = session.staged(files->count); !why.empty()) return why;
  }
  if (!command.targets().empty() && !(why = volumeRefusal(command, device, session)).empty()) return verb + why;
  return {};
}

Answer failed(const std::string& why) { return Answer{{"0", "127", "", "", why}}; }

}  // namespace

Answer serve(const std::vector<std::string>& parts, const vc::UniqueFd& input, const OpenedDevices::Device& device,
             uid_t owner, const WorkerWatch& watch, MonitorSession& session) {
  const uint64_t size = device.device.size;
  Checked checked = checkWords(parts, input, size);
  if (!checked.refusal.empty()) return failed(checked.refusal);
  const DeviceCommand& command = *checked.command;
  // A copy-files makes the staging image's files, counted once root looked at them.
  const uint64_t made = command.verb() == DeviceCommand::Verb::CopyFiles ? 0 : command.targets().size();
  if (std::string why = session.device(command, checked.inputBytes, size, made); !why.empty()) return failed(why);
  if (std::string why = lookRefusal(checked, device, session); !why.empty()) return failed(why);
  vc::FolderFd work = vc::RootState::running(owner);
  if (!work) return failed("root's own folder cannot be made");
  const DeviceCommand::Call call = command.call(kDeviceInTool);
  if (!call.env.empty() && !stagingConfigIn(work)) return failed("root's own folder cannot be written");
  vc::RootState::pause(("device-" + command.verbName()).c_str());
  if (session.over()) return failed(command.verbName() + ": the call's time with root is over");
  // Asked once: the limit the tool starts with is the one that was checked.
  const std::optional<std::chrono::seconds> cpu = session.toolCpuLimit();
  if (!cpu) return failed(command.verbName() + ": this call has used the processor time root counted for it");
  const StopWhenGone whenGone(watch);
  HostTools::ToolStart how;
  how.stdinData = call.input;
  how.stdinDescriptor = checked.input.get();
  how.device = device.fd.get();
  how.cleanEnvironment = true;
  how.extraEnv = call.env;
  how.workingDirectory = vc::RootState::runningPath(owner);
  how.stop = whenGone.signal();
  how.limit = std::min<std::chrono::milliseconds>(how.limit, session.left());
  how.cpuLimit = cpu;
  vc::ProcessResult r = HostTools::start(call.program, call.args, how);
  return {{r.started ? "1" : "0", std::to_string(r.exitStatus), r.out, r.err, r.startError}, true};
}

}  // namespace macsim::DeviceService
