/*
 * Keeps the account of one session: what the call's arguments entitle it to, what it has used, and
 * the processor time that follows from that. forCall() sets the allowances once; a request's
 * method then checks that the call may ask at all, takes its count or bytes and, where the request
 * costs time, ends in grant(), which adds a share and compares the sum with what cpu_ reports as
 * spent. An empty string means yes, other text is the refusal. A count taken stays taken even when
 * grant() then refuses, so a caller asks once for each request, before the work.
 */
#include "core/MonitorSession.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "Platform/RootState.h"
#include "core/Digest.h"
#include "tools/CheckedPackage.h"

namespace macsim {
namespace {

// The size test comes first: for a text shorter than the suffix the subtraction would wrap, and
// compare() throws on a position past the end.
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The packages an installer call installs and names a digest for: the one
// -pkg names (the installer takes the last), or a distribution's components
// (which only the distribution lists: every named package but itself).
std::map<std::string, std::string> packagesOf(const std::vector<std::string>& args) {
  // The loop stops one short of the end so that args[i + 1] exists; a -pkg given as the last
  // argument has no value and is passed over.
  std::string pkg;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-pkg") pkg = args[i + 1];
  }
  std::map<std::string, std::string> named = CheckedPackage::namedDigests(args);
  if (pkg.empty()) return {};
  // Digests are found by file name alone: "-pkg /tmp/a/Tool.pkg" takes the one labelled
  // "Tool.pkg". Without such a label the result is empty, and packagesLeft() then offers nothing
  // to record.
  const std::string label = std::filesystem::path(pkg).filename().string();
  if (endsWith(pkg, ".dist")) {
    named.erase(label);
    return named;
  }
  const auto it = named.find(label);
  return it == named.end() ? std::map<std::string, std::string>() : std::map<std::string, std::string>{*it};
}

}  // namespace

namespace {

// macsim's own commands, an administrator's.
bool macsimCommand(const std::string& tool, const std::vector<std::string>& args) {
  // forCall() reads args[0] once this returned true, so the test for empty arguments must stay
  // ahead of the comparisons.
  return tool == "macsim" && !args.empty() &&
         (args[0] == "attach" || args[0] == "detach" || args[0] == "show" || args[0] == "refresh" || args[0] == "smart" ||
          args[0] == "init");
}

}  // namespace

MonitorSession::Clock::duration MonitorSession::timeFor(const std::string& tool, const std::vector<std::string>& args,
                                                       bool administrators) {
  const auto limit = vc::RootState::testLimit("session");
  const bool administrator = administrators || macsimCommand(tool, args);
  const Clock::duration time = administrator ? Clock::duration(kAdministratorTime) : Clock::duration(kTime);
  // A test limit can only shorten the time: one of 60 seconds still leaves an administrator's
  // session at 15.
  return limit ? std::min<Clock::duration>(*limit, time) : time;
}

MonitorSession MonitorSession::forCall(const std::string& tool, const std::vector<std::string>& args,
                                       Clock::time_point deadline, CpuClock cpu) {
  MonitorSession s;
  s.deadline_ = deadline;
  s.cpu_ = cpu;
  // The reading at the start is the zero point for cpuLeft() and toolCpuLeft(): time used before
  // the session is not charged to it.
  s.cpuAtStart_ = cpu();
  const auto base = vc::RootState::testLimit("cpu");
  s.budget_ = s.toolBudget_ = base ? std::chrono::microseconds(*base) : std::chrono::microseconds(kCpuBase);
  if (tool == "installer") s.packages_ = packagesOf(args);
  if (macsimCommand(tool, args) && args[0] == "attach") s.attachedLeft_ = 1;
  s.tableChanges_ = tool == "diskutil" || tool == "asr" || tool == "createinstallmedia";
  s.copies_ = tool == "createinstallmedia";
  return s;
}

// The kernel adds a child to RUSAGE_CHILDREN only once it has ended and been waited for, so a tool
// still running does not show here; its own limit has to hold it meanwhile.
MonitorSession::Cpu MonitorSession::processCpu() {
  rusage self {}, children {};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  const auto us = [](const timeval& t) { return std::chrono::microseconds(t.tv_sec * 1000000 + t.tv_usec); };
  const auto spent = vc::RootState::testLimit("cpu-spent");
  return {us(self.ru_utime) + us(self.ru_stime) + (spent ? std::chrono::microseconds(*spent) : std::chrono::microseconds(0)),
          us(children.ru_utime) + us(children.ru_stime)};
}

// Rounds up, and gives 1 ms even past the deadline, so a step never gets a zero or negative wait.
// The end of the session therefore shows in over(), not here.
std::chrono::milliseconds MonitorSession::left() const {
  return std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()));
}

std::chrono::microseconds MonitorSession::cpuLeft() const {
  const Cpu now = cpu_();
  return budget_ - (now.self - cpuAtStart_.self) - (now.children - cpuAtStart_.children);
}

// The lower of two accounts, since the monitor's own work can use up what the tools were granted.
// With both budgets at 10.5 s, 8 s spent by the process and 1 s by its children, the tools'
// account has 9.5 s but the session 1.5 s, so 1.5 s is the answer.
std::chrono::microseconds MonitorSession::toolCpuLeft() const {
  return std::min(cpuLeft(), toolBudget_ - (cpu_().children - cpuAtStart_.children));
}

// 1.2 s left gives a limit of 2 s, 0.9 s gives none. What a tool uses beyond its account through
// the rounding is charged as children's time and lowers what later requests find.
std::optional<std::chrono::seconds> MonitorSession::toolCpuLimit() const {
  const std::chrono::microseconds left = toolCpuLeft();
  if (left < std::chrono::seconds(1)) return std::nullopt;
  return std::chrono::ceil<std::chrono::seconds>(left);
}

std::string MonitorSession::grant(const std::string& verb, std::chrono::microseconds share, uint64_t bytes, bool tool) {
  // kCpuPerMiB for each MiB, counted by the byte; bytes past any disk's count nothing more.
  const uint64_t counted = std::min<uint64_t>(bytes, uint64_t{1} << 50);
  // Whole MiB and the rest are multiplied apart: 1.5 MiB gives 40000 + 20000 microseconds. At the
  // cap of 2^50 bytes, one product of bytes and 40000 would pass 64 bits.
  share += std::chrono::microseconds(static_cast<int64_t>(
      counted / (uint64_t{1} << 20) * std::chrono::microseconds(kCpuPerMiB).count() +
      counted % (uint64_t{1} << 20) * std::chrono::microseconds(kCpuPerMiB).count() / (uint64_t{1} << 20)));
  // The share is added before the check, so a request is judged with its own time included. A
  // tool's share goes to both budgets, any other to the session's alone.
  budget_ += share;
  if (tool) toolBudget_ += share;
  // A tool's limit is counted in whole seconds.
  const bool left = tool ? toolCpuLeft() >= std::chrono::seconds(1) : cpuLeft().count() > 0;
  return left ? std::string() : verb + ": this call has used the processor time root counted for it";
}

std::string MonitorSession::takeEntries(const std::string& verb, uint64_t entries) {
  // Compares with the room left, not with a sum that a huge count could wrap. entries_ grows only
  // past this check, so the subtraction cannot go below zero: after 16000 entries, 384 more pass
  // and 385 do not.
  if (entries > static_cast<uint64_t>(kEntries) - entries_) {
    return verb + ": this call has copied " + std::to_string(kEntries) + " files and folders onto the device, as many as a run may";
  }
  entries_ += entries;
  return {};
}

std::string MonitorSession::staged(uint64_t files) {
  const std::string verb = "copy-files";
  // Must come before the multiplication below: it holds `files` to kEntries, which keeps the
  // product small. The bytes are passed as 0 because device() already counted them.
  if (std::string why = takeEntries(verb, files); !why.empty()) return why;
  return grant(verb, kCpuPerEntry * static_cast<int64_t>(files), 0, true);
}

std::map<std::string, std::string> MonitorSession::packagesLeft() const { return packages_; }

std::string MonitorSession::readPackage(uint64_t bytes) { return grant("record-package", kCpuPerTool, bytes, false); }

void MonitorSession::recorded(const std::vector<std::string>& digests) {
  std::erase_if(packages_, [&](const auto& named) {
    return std::any_of(digests.begin(), digests.end(), [&](const std::string& hex) { return Digest::sameHex(hex, named.second); });
  });
}

std::string MonitorSession::attached() {
  if (attachedLeft_ <= 0) return "this call attaches no device";
  --attachedLeft_;
  return {};
}

std::string MonitorSession::copies(const std::string& verb, uint64_t inputBytes, uint64_t deviceBytes, uint64_t entries) {
  if (!copies_) return verb + ": this call copies nothing onto a device";
  if (copiesLeft_ <= 0) return verb + ": this call has asked for copies as often as a run may";
  // The total runs over all devices of the session, so it may exceed this one's size; min() then
  // makes the room 0 instead of wrapping. With 70 of 100 bytes copied, 30 more pass and 31 do not.
  if (inputBytes > deviceBytes - std::min(copiedBytes_, deviceBytes)) {
    return verb + ": this call has copied as many bytes onto the device as it holds";
  }
  // Last of the checks, because it already adds to entries_ when it succeeds; the copy and its
  // bytes are counted only after it.
  if (std::string why = takeEntries(verb, entries); !why.empty()) return why;
  --copiesLeft_;
  copiedBytes_ += inputBytes;
  return {};
}

std::string MonitorSession::device(const DeviceCommand& command, uint64_t inputBytes, uint64_t deviceBytes,
                                   uint64_t entries) {
  const std::string verb = command.verbName();
  std::string why;
  // There is no default: a new verb needs a case here, or only its processor time would be
  // counted.
  switch (command.verb()) {
    case DeviceCommand::Verb::ReadTable:
    case DeviceCommand::Verb::Probe:
      if (looksLeft_ <= 0) return verb + ": this call has looked at its disks as often as a run may";
      --looksLeft_;
      break;
    case DeviceCommand::Verb::WriteTable:
    case DeviceCommand::Verb::SetType:
    case DeviceCommand::Verb::Delete:
      if (!tableChanges_) return verb + ": this call changes no partition table";
      if (tableChangesLeft_ <= 0) return verb + ": this call has changed tables as often as a run may";
      --tableChangesLeft_;
      break;
    case DeviceCommand::Verb::MakeFolder:
    case DeviceCommand::Verb::CopyFile:
    case DeviceCommand::Verb::CopyFiles:
      why = copies(verb, inputBytes, deviceBytes, entries);
      if (!why.empty()) return why;
      break;
  }
  // Only copies() checks `entries` against the cap, so it is cut here for the other verbs before
  // the cast. A copy of 2 MiB that makes 3 folders earns 500 + 150 ms here and 80 ms in grant().
  const auto share = kCpuPerTool + kCpuPerEntry * static_cast<int64_t>(std::min<uint64_t>(entries, kEntries));
  return grant(verb, share, inputBytes, true);
}

std::string MonitorSession::range(Range kind, uint64_t bytes, uint64_t deviceBytes) {
  const char* verb = kind == Range::Read ? "read" : kind == Range::Write ? "write" : "zero";
  // The division tells beforehand whether the product would overflow; if so, the cap is the
  // largest number. A device of 1 GiB allows 4 GiB and 64 MiB.
  const uint64_t most = deviceBytes > (UINT64_MAX - kIoSlack) / kIoRounds ? UINT64_MAX : kIoRounds * deviceBytes + kIoSlack;
  // Writes and zeroed ranges share one total. It spans the session's devices while `most` follows
  // this one, hence the min() below.
  uint64_t& done = kind == Range::Read ? readBytes_ : writtenBytes_;
  if (kind != Range::Read && !tableChanges_) return std::string(verb) + ": this call changes no disk";
  if (bytes > most - std::min(done, most)) return std::string(verb) + ": this call has moved as many bytes of its disks as a run may";
  done += bytes;
  return grant(verb, kCpuPerRange, bytes, false);
}

std::string MonitorSession::flush() {
  if (!tableChanges_) return "flush: this call changes no disk";
  if (flushesLeft_ <= 0) return "flush: this call has flushed its disks as often as a run may";
  --flushesLeft_;
  return grant("flush", kCpuPerRange, 0, false);
}

// Counts calls, not bytes: the 17th claim is refused however short its range.
std::string MonitorSession::claim() {
  if (!tableChanges_) return "claim: this call changes no disk";
  if (claimsLeft_ <= 0) return "claim: this call has claimed bytes of its disks as often as a run may";
  --claimsLeft_;
  return grant("claim", kCpuPerRange, 0, false);
}

}  // namespace macsim
