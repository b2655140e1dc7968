#include "core/RootMonitor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/sysmacros.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <utility>

#include "Platform/DecimalText.h"
#include "Platform/HostAttachments.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"
#include "core/DeviceRange.h"
#include "core/DeviceService.h"
#include "core/MonitorChannel.h"
#include "core/MonitorSession.h"
#include "core/OpenedDevices.h"
#include "core/RequestBytes.h"
#include "core/WorkerWatch.h"
#include "tools/CheckedPackage.h"

namespace macsim::RootMonitor {
namespace {

constexpr char kAppsRecord[] = "installed-apps";
// Frames between the raised process and its monitor, both root's: never
// taken from the worker's channel (the monitor reads them before it relays
// anything of the worker's).
constexpr uint32_t kOpened = 100;   // "1" and "major:minor size sectorSize" per device, or "0" and why
constexpr uint32_t kStarted = 101;  // the worker's pid

// A frame's bytes, once its first came, arrive together (the worker writes
// a frame at once).
constexpr auto kFrameTime = std::chrono::seconds(30);

std::optional<MonitorChannel::Limits> openedLimits(uint32_t kind) {
  return kind == kOpened ? std::optional(MonitorChannel::Limits{2048, 4096, 1 << 20}) : std::nullopt;
}
std::optional<MonitorChannel::Limits> startedLimits(uint32_t kind) {
  return kind == kStarted ? std::optional(MonitorChannel::Limits{1, 16, 16}) : std::nullopt;
}

// Root's processor time for a session: the monitor's with its tools, and
// that of the raised process `carrier`, which carries the worker's frames.
MonitorSession::CpuClock withCarrier(pid_t carrier) {
  clockid_t clock{};
  const bool known = ::clock_getcpuclockid(carrier, &clock) == 0;
  return [known, clock] {
    MonitorSession::Cpu cpu = MonitorSession::processCpu();
    timespec t{};
    if (known && ::clock_gettime(clock, &t) == 0) {
      cpu.self += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::seconds(t.tv_sec) +
                                                                         std::chrono::nanoseconds(t.tv_nsec));
    }
    return cpu;
  };
}

// What one session of the monitor works with.
struct Session {
  const Setup& setup;
  OpenedDevices devices;
  const WorkerWatch* watch = nullptr;
  std::optional<MonitorSession> rules;
};

// A package's reading: a little, and the time to read it at a slow disk's pace.
std::chrono::steady_clock::duration recordTime(uint64_t size) {
  return std::chrono::seconds(5) + std::chrono::milliseconds(size / ((16u << 20) / 1000));
}

// The device a request names, while root's record still names it for the
// user as root opened it: anything else ends the session.
const OpenedDevices::Device* standing(const Session& s, const std::vector<std::string>& parts) {
  const OpenedDevices::Device* device = parts.empty() ? nullptr : s.devices.byNumber(parts[0]);
  return device && s.devices.standing(*device) ? device : nullptr;
}

constexpr char kNotAttached[] = "not a host device an administrator attached to this machine";

std::vector<std::string> after(const std::vector<std::string>& parts) {
  return std::vector<std::string>(parts.begin() + 1, parts.end());
}

// The bytes of `device` a request writes, claimed for the session first.
DeviceRange::Claimer claimer(Session& s, const OpenedDevices::Device& device) {
  return [&s, &device](uint64_t offset, uint64_t length) { return s.devices.claim(device, offset, length); };
}

// "major:minor", the input's size, then a DeviceCommand's parts (DeviceService).
Answer serveDevice(Session& s, const std::vector<std::string>& parts) {
  const OpenedDevices::Device* device = standing(s, parts);
  if (!device) return Answer{{"0", "127", "", "", kNotAttached}};
  return DeviceService::serve(after(parts), *device, s.setup.owner, *s.watch, *s.rules, claimer(s, *device));
}

// "major:minor", then the range's parts (DeviceRange).
Answer serveRange(Session& s, uint32_t kind, const std::vector<std::string>& parts) {
  const OpenedDevices::Device* device = standing(s, parts);
  if (!device) return {{"0", kNotAttached}, false};
  DeviceRange::Served served =
      DeviceRange::serve(kind, after(parts), device->fd.get(), device->device.size, *s.rules, *s.watch, claimer(s, *device));
  return {std::move(served.reply), !served.refused};
}

// The applications of a package whose bytes come on the channel, recorded
// only once root read them all itself and found the digest of a package
// the installer's call named and has not recorded yet. Root reads no more
// than a package may hold, as many bytes as the request counted, within
// the request's deadline (and the session's) and while the worker is there.
Answer serveRecordPackage(Session& s, const std::vector<std::string>& parts) {
  auto refused = [](const std::string& why) { return Answer{{"0", why}}; };
  const std::map<std::string, std::string> left = s.rules->packagesLeft();
  uint64_t size = 0;
  if (parts.size() != 1 || !vc::decimalValue(parts[0], size)) return refused("a package that is not one of root's requests");
  if (left.empty()) return refused("this call installs no other package whose digest it names");
  if (size > PackageArchive::kMaxBytes) return refused("the package is larger than any package the installer takes");
  auto folder = vc::RootRecord::forOwner(s.setup.owner);
  if (!folder) return refused("root's own folder cannot be made");
  if (std::string why = s.rules->readPackage(size); !why.empty()) return refused(why);
  const MonitorChannel::Bound bound{s.rules->deadline(), [&](short events, auto until) { return s.watch->await(events, until); }};
  if (!MonitorChannel::send(s.watch->channel(), MonitorChannel::kGo, {}, &bound)) return Answer{{}, false};
  const RequestBounds bounds(*s.watch, recordTime(size), s.rules->deadline());
  vc::RootState::pause("package-read");
  CheckedPackage::Stream package(size, left);
  RequestBytes in(*s.watch, bounds, size);
  for (std::string piece; in.left() > 0;) {
    if (!bounds.goOn()) return Answer{{}, false};
    vc::RootState::pause("package-chunk");
    if (!in.next(piece)) return Answer{{}, false};
    package.add(piece.data(), piece.size());
  }
  std::string why;
  std::vector<std::string> digests;
  const auto apps = package.finish(&why, &digests);
  if (!apps) return refused(why);
  s.rules->recorded(digests);
  std::vector<std::string> kept;
  for (const std::string& line : vc::RootRecord::lines(*folder, kAppsRecord)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && !apps->count(line.substr(space + 1))) kept.push_back(line);
  }
  for (const auto& [app, hex] : *apps) {
    if (app.find('\n') == std::string::npos) kept.push_back(hex + " " + app);
  }
  if (!vc::RootRecord::write(*folder, kAppsRecord, kept)) return refused("root's record cannot be written");
  return {{"1"}, true};
}

// The disk the device this attach recorded became, in root's record.
Answer serveAttached(Session& s, const std::vector<std::string>& parts) {
  std::string why = s.setup.attaching ? s.rules->attached() : "this call attaches no device";
  if (why.empty() && parts.size() == 1 && vc::HostAttachments::setId(s.setup.owner, *s.setup.attaching, parts[0], &why)) {
    return {{"1"}, true};
  }
  return {{"0", why.empty() ? "a disk that is not one of root's requests" : why}, false};
}

Answer serve(Session& s, uint32_t kind, const std::vector<std::string>& parts) {
  if (kind == MonitorChannel::kDevice) return serveDevice(s, parts);
  if (kind == MonitorChannel::kRecordPackage) return serveRecordPackage(s, parts);
  if (kind == MonitorChannel::kAttached) return serveAttached(s, parts);
  return serveRange(s, kind, parts);
}

// Serves the worker's requests one at a time, those of the session each in
// its turn, until the session ends: a request refused, its deadline passed,
// the worker ended or its end of the channel closed, or a detach told it to
// let a device go. Every send and receive waits on the channel at most until
// the deadline, and only while the worker is there.
void serveAll(Session& s, int end) {
  const MonitorChannel::Bound bound{s.rules->deadline(), [&](short events, auto until) { return s.watch->await(events, until); }};
  uint32_t kind = 0;
  std::vector<std::string> parts;
  for (;;) {
    if (!s.watch->awaitRequest(s.rules->deadline()) ||
        !MonitorChannel::receive(end, MonitorChannel::requestLimits, kind, parts, kFrameTime, &bound) ||
        kind == MonitorChannel::kData || s.rules->over()) {
      return;
    }
    const Answer answer = serve(s, kind, parts);
    if (!answer.reply.empty() && !MonitorChannel::send(end, kind, answer.reply, &bound)) return;
    if (!answer.served) return;
  }
}

}  // namespace

void run(int end, const Setup& setup) {
  const pid_t parent = ::getppid();
  ::signal(SIGPIPE, SIG_IGN);
  // Nothing of the raised process's stays here but the call's slot, its standard streams (the user's) least of all.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent || !vc::UserRights::keepOnly({end, setup.slot})) {
    ::_exit(1);
  }
  Session s{setup, OpenedDevices::open(setup.owner), nullptr, std::nullopt};
  std::vector<std::string> opened = {"1"};
  for (const RootSide::HostDevice& d : s.devices.list()) {
    opened.push_back(numberText(d.rdev) + " " + std::to_string(d.size) + " " + std::to_string(d.sectorSize));
  }
  uint32_t kind = 0;
  std::vector<std::string> parts;
  uint64_t worker = 0;
  if (!MonitorChannel::send(end, kOpened, opened) ||
      !MonitorChannel::receive(end, startedLimits, kind, parts, kFrameTime) || parts.size() != 1 ||
      !vc::decimalValue(parts[0], worker) || worker == 0 || worker > INT32_MAX) {
    ::_exit(1);
  }
  const WorkerWatch watch(end, static_cast<pid_t>(worker), [&s] { return s.devices.notices(); });
  // The worker is watched now: the raised process may reap it from here on.
  if (!MonitorChannel::send(end, kStarted, {parts[0]})) ::_exit(1);
  s.watch = &watch;
  s.rules.emplace(MonitorSession::forCall(setup.tool, setup.args, setup.deadline, withCarrier(parent)));
  serveAll(s, end);
  // The device first, its hold after: a detach waits for the hold. The
  // raised process ends the worker; the slot goes once both have ended.
  s.devices.closeAll();
  ::_exit(0);
}

bool opened(int end, std::vector<RootSide::HostDevice>& devices, std::string* why, std::chrono::seconds limit) {
  const MonitorChannel::Bound bound = MonitorChannel::within(end, std::chrono::steady_clock::now() + limit);
  uint32_t kind = 0;
  std::vector<std::string> parts;
  if (!MonitorChannel::receive(end, openedLimits, kind, parts, kFrameTime, &bound) || parts.empty()) {
    *why = "root's monitor did not start";
    return false;
  }
  if (parts[0] != "1") {
    *why = parts.size() > 1 ? parts[1] : "root's monitor refused the call";
    return false;
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    unsigned int maj = 0, min = 0;
    unsigned long long size = 0;
    unsigned int sector = 512;
    if (std::sscanf(parts[i].c_str(), "%u:%u %llu %u", &maj, &min, &size, &sector) == 4) {
      devices.push_back({::makedev(maj, min), size, sector});
    }
  }
  return true;
}

bool tellWorker(int end, pid_t worker, std::chrono::seconds limit) {
  uint32_t kind = 0;
  std::vector<std::string> parts;
  const MonitorChannel::Bound bound = MonitorChannel::within(end, std::chrono::steady_clock::now() + limit);
  return MonitorChannel::send(end, kStarted, {std::to_string(worker)}) &&
         MonitorChannel::receive(end, startedLimits, kind, parts, kFrameTime, &bound) &&
         parts.size() == 1 && parts[0] == std::to_string(worker);
}

}  // namespace macsim::RootMonitor
