#include "core/DeviceService.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "Platform/DecimalText.h"
#include "Platform/FolderFd.h"
#include "Platform/RootState.h"
#include "core/RequestBytes.h"
#include "image/FatVolume.h"
#include "image/HostTools.h"
#include "image/WholeIo.h"
#include "tools/StagingImage.h"

namespace macsim::DeviceService {
namespace {

// The device a tool gets: root's own descriptor, passed to it.
constexpr char kDeviceInTool[] = "/dev/fd/3";
static_assert(vc::ProcessSpec::kPassedDescriptor == 3);

// The bytes of a request's input: a little, and the bytes at a slow disk's pace.
std::chrono::steady_clock::duration inputTime(uint64_t bytes) {
  return std::chrono::seconds(5) + std::chrono::milliseconds(bytes / ((16u << 20) / 1000));
}

// Root's look at FAT bytes the worker may have written; a test may hold it
// here ("fat-look"): a request the session refuses never gets this far.
std::optional<FatVolume> lookAt(int fd, uint64_t offset, uint64_t bytes, std::string* why) {
  vc::RootState::pause("fat-look");
  return FatVolume::open(fd, offset, bytes, why);
}

// The folder and copy commands run mmd or mcopy on a FAT volume the worker
// may have written: root looks at it first, for no more of its processor
// time than the session has left. `volumeBytes`: the volume's size, as its
// boot record gives it.
std::string volumeRefusal(const DeviceCommand& command, const OpenedDevices::Device& device, const MonitorSession& session,
                          uint64_t& volumeBytes) {
  std::string why;
  const uint64_t offset = command.volumeOffset();
  auto volume = lookAt(device.fd.get(), offset, device.device.size - std::min(offset, device.device.size), &why);
  if (volume) volumeBytes = volume->bytes();
  return volume ? volume->pathRefusal(command.targets(), [&] { return session.cpuLeft().count() > 0; }) : why;
}

// The bytes `command` writes, claimed before its tool runs: "", or why not.
std::string claimWritten(const DeviceCommand& command, uint64_t deviceBytes, uint64_t volumeBytes,
                         const DeviceRange::Claimer& claim) {
  switch (command.verb()) {
    case DeviceCommand::Verb::ReadTable:
    case DeviceCommand::Verb::Probe:
      return {};
    case DeviceCommand::Verb::WriteTable:
    case DeviceCommand::Verb::SetType:
    case DeviceCommand::Verb::Delete:
      return claim(0, deviceBytes);
    case DeviceCommand::Verb::MakeFolder:
    case DeviceCommand::Verb::CopyFile:
    case DeviceCommand::Verb::CopyFiles:
      break;
  }
  return claim(command.volumeOffset(), volumeBytes);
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

// A request's own words: its input's size and its command. Nothing of the
// user's beyond them is read here.
struct Checked {
  std::optional<DeviceCommand> command;
  uint64_t inputBytes = 0;
  std::string refusal;
};

Checked checkWords(const std::vector<std::string>& parts, uint64_t deviceBytes) {
  Checked c;
  if (parts.empty() || !vc::decimalValue(parts[0], c.inputBytes)) {
    c.refusal = "a request that is not one of root's commands";
    return c;
  }
  c.command = DeviceCommand::decode(std::vector<std::string>(parts.begin() + 1, parts.end()));
  if (!c.command) {
    c.refusal = "a request that is not one of root's commands";
    return c;
  }
  const std::string verb = c.command->verbName() + ": ";
  const uint64_t most = c.command->verb() == DeviceCommand::Verb::CopyFiles ? StagingImage::kMaxBytes
                        : c.command->takesInput()                          ? deviceBytes
                                                                           : 0;
  if (std::string why = c.command->refusal(deviceBytes); !why.empty()) c.refusal = verb + why;
  else if (c.inputBytes > most) c.refusal = verb + (most == 0 ? "only a file copy takes bytes" : "the copy is larger than the device");
  return c;
}

// The staging image's bytes, read into a sealed memory file of root's own.
vc::UniqueFd stagingImage(const WorkerWatch& watch, MonitorSession& session, uint64_t bytes) {
  const RequestBounds bounds(watch, inputTime(bytes), session.deadline());
  RequestBytes in(watch, bounds, bytes);
  vc::UniqueFd image(::memfd_create("staging-image", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  uint64_t at = 0;
  for (std::string piece; image && in.left() > 0; at += piece.size()) {
    if (!in.next(piece) || !WholeIo::write(image.get(), piece.data(), piece.size(), at)) return {};
  }
  if (!image || ::fcntl(image.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) return {};
  return image;
}

// Root's looks at the user's bytes, once the session gave the request its
// turn: a staging image's files are counted, and the volume walked.
std::string lookRefusal(const DeviceCommand& command, int staging, uint64_t stagingBytes, const OpenedDevices::Device& device,
                        MonitorSession& session, uint64_t& volumeBytes) {
  const std::string verb = command.verbName() + ": ";
  std::string why;
  if (staging >= 0) {
    auto staged = lookAt(staging, 0, stagingBytes, &why);
    const auto files = staged ? staged->topFiles(&why) : std::nullopt;
    if (!files) return verb + why;
    if (why = session.staged(files->count); !why.empty()) return why;
  }
  if (!command.targets().empty() && !(why = volumeRefusal(command, device, session, volumeBytes)).empty()) return verb + why;
  return {};
}

// Moves a file copy's bytes from the channel into the tool's standard
// input (root's own pipe) while the tool runs, all of them even when the
// tool stops reading, so the channel stays in step. False when they did
// not all come: the session ends then.
class Feeder {
 public:
  Feeder(const WorkerWatch& watch, const MonitorSession& session, uint64_t bytes, StopWhenGone& tool)
      : bounds_(watch, inputTime(bytes), session.deadline()), in_(watch, bounds_, bytes) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    read_.reset(ends[0]);
    write_.reset(ends[1]);
    ::fcntl(write_.get(), F_SETFL, O_NONBLOCK);
    thread_ = std::thread([this, &tool] {
      whole_ = feed();
      if (!whole_) tool.stopNow();
      write_.reset();
    });
  }
  ~Feeder() { finish(); }
  int toolEnd() const { return read_.get(); }
  bool ready() const { return read_.valid(); }
  // Once the tool ended: whether every byte came.
  bool finish() {
    toolDone_ = true;
    if (thread_.joinable()) thread_.join();
    read_.reset();
    return whole_;
  }

 private:
  bool feed() {
    for (std::string piece; in_.left() > 0;) {
      if (!in_.next(piece)) return false;
      for (size_t put = 0; put < piece.size() && !toolDone_;) {
        const ssize_t n = ::write(write_.get(), piece.data() + put, piece.size() - put);
        if (n > 0) {
          put += static_cast<size_t>(n);
          continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        pollfd p{write_.get(), POLLOUT, 0};
        ::poll(&p, 1, 100);
      }
    }
    return true;
  }

  RequestBounds bounds_;
  RequestBytes in_;
  vc::UniqueFd read_, write_;
  std::atomic<bool> toolDone_{false};
  bool whole_ = false;
  std::thread thread_;
};

Answer failed(const std::string& why) { return Answer{{"0", "127", "", "", why}}; }

}  // namespace

Answer serve(const std::vector<std::string>& parts, const OpenedDevices::Device& device, uid_t owner,
             const WorkerWatch& watch, MonitorSession& session, const DeviceRange::Claimer& claim) {
  const uint64_t size = device.device.size;
  Checked checked = checkWords(parts, size);
  if (!checked.refusal.empty()) return failed(checked.refusal);
  const DeviceCommand& command = *checked.command;
  // A copy-files makes the staging image's files, counted once root looked at them.
  const bool staged = command.verb() == DeviceCommand::Verb::CopyFiles, copiesFile = command.verb() == DeviceCommand::Verb::CopyFile;
  if (std::string why = session.device(command, checked.inputBytes, size, staged ? 0 : command.targets().size()); !why.empty()) {
    return failed(why);
  }
  const MonitorChannel::Bound bound{session.deadline(), [&](short events, auto until) { return watch.await(events, until); }};
  const auto go = [&] { return MonitorChannel::send(watch.channel(), MonitorChannel::kGo, {}, &bound); };
  // A staging image's bytes come first, so that root looks at them; a
  // file's once the tool that copies it is about to start.
  vc::UniqueFd staging;
  if (staged && (!go() || !(staging = stagingImage(watch, session, checked.inputBytes)))) return Answer{{}, false};
  uint64_t volumeBytes = 0;
  if (std::string why = lookRefusal(command, staging.get(), checked.inputBytes, device, session, volumeBytes); !why.empty()) {
    return failed(why);
  }
  // Bytes in use by another writer are no reason to end the session.
  if (std::string why = claimWritten(command, size, volumeBytes, claim); !why.empty()) {
    return Answer{{"0", "127", "", "", command.verbName() + ": " + why}, true};
  }
  vc::FolderFd work = vc::RootState::running(owner);
  if (!work) return failed("root's own folder cannot be made");
  const DeviceCommand::Call call = command.call(kDeviceInTool);
  if (!call.env.empty() && !stagingConfigIn(work)) return failed("root's own folder cannot be written");
  vc::RootState::pause(("device-" + command.verbName()).c_str());
  if (session.over()) return failed(command.verbName() + ": the call's time with root is over");
  // Asked once: the limit the tool starts with is the one that was checked.
  const std::optional<std::chrono::seconds> cpu = session.toolCpuLimit();
  if (!cpu) return failed(command.verbName() + ": this call has used the processor time root counted for it");
  StopWhenGone whenGone(watch);
  std::optional<Feeder> feeder;
  if (copiesFile && (!go() || !feeder.emplace(watch, session, checked.inputBytes, whenGone).ready())) return Answer{{}, false};
  HostTools::ToolStart how;
  how.stdinData = call.input;
  how.stdinDescriptor = feeder ? feeder->toolEnd() : staging.get();
  how.device = device.fd.get();
  how.cleanEnvironment = true;
  how.extraEnv = call.env;
  how.workingDirectory = vc::RootState::runningPath(owner);
  how.stop = whenGone.signal();
  how.limit = std::min<std::chrono::milliseconds>(how.limit, session.left());
  how.cpuLimit = cpu;
  vc::ProcessResult r = HostTools::start(call.program, call.args, how);
  // A copy whose bytes did not all come leaves the channel out of step: the session ends.
  const bool inStep = !feeder || feeder->finish();
  return {{r.started ? "1" : "0", std::to_string(r.exitStatus), r.out, r.err, r.startError}, inStep};
}

}  // namespace macsim::DeviceService
