#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "FuncLayer/LibDiskHealth/SmartAnswerReader.h"
#include "FuncLayer/LibDiskHealth/SmartDriverSetup.h"
#include "FuncLayer/LibDiskHealth/SmartSystemChecks.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/Dispatch.h"
#include "Platform/Paths.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemTools.h"
#include "fmt/format.h"

struct DiskHealthCore::State {
  mutable std::mutex m;  // guards the path and the callbacks
  std::string smartCtrlPath;
  SupportCallback supportCallback;
  SupportSingleCallback supportSingleCallback;
  SmartInfoCallback smartInfoCallback;
  std::atomic<int32_t> hotTemperature{DiskHealthSmartInfo::kDefaultHotTemperature};
  std::atomic<int64_t> limitMs{kQueryTimeLimit.count()};
};

namespace {

// What one piece of work needs, read once when it starts.
struct Settings {
  std::string path;
  std::chrono::milliseconds limit;
  int32_t hot;
};

Settings settingsOf(const DiskHealthCore::State& s) {
  std::lock_guard lock(s.m);
  return {s.smartCtrlPath, std::chrono::milliseconds(s.limitMs.load()), s.hotTemperature.load()};
}

// A disk identifier the tool reads as a device: never empty, never an option.
bool usableIdentifier(const std::string& identifier) { return !identifier.empty() && identifier[0] != '-'; }

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

SmartToolAnswer runTool(const Settings& s, const std::vector<std::string>& arguments) {
  SmartToolAnswer answer = SmartTool::run(s.path, arguments, s.limit);
  if (answer.status == SmartToolAnswer::Status::TimedOut) {
    OcLog::Error(fmt::format("smartctl {}: no answer within {} ms, the tool was ended", joined(arguments),
                             s.limit.count()));
  } else if (answer.status == SmartToolAnswer::Status::NotStarted) {
    OcLog::Error(fmt::format("smartctl {}: {} could not be started", joined(arguments), s.path));
  }
  return answer;
}

std::optional<nlohmann::json> parsed(const SmartToolAnswer& answer, const char* operation, bool logOutput) {
  std::string why;
  auto json = SmartAnswerReader::parse(answer.text, &why);
  if (json) return json;
  const std::string line = fmt::format("{}:JSON 解析错误: ", operation);
  vc::SystemLog::write(line + why);
  if (logOutput) OcLog::Error(line + answer.text);
  return std::nullopt;
}

DiskSmartSupportInfo supportInfo(const Settings& s, const std::string& identifier) {
  DiskSmartSupportInfo info;
  info.diskIdentifer = identifier;
  if (!usableIdentifier(identifier)) return info;
  const SmartToolAnswer answer = runTool(s, {"-i", "-j", identifier});
  if (answer.status != SmartToolAnswer::Status::Answered) return info;
  auto json = parsed(answer, "getDiskSMartSupportInfo", true);
  return json ? SmartAnswerReader::readSupport(*json, identifier) : info;
}

bool enable(const Settings& s, const std::string& identifier, DiskHealthCore::SmartFailure* why) {
  using F = DiskHealthCore::SmartFailure;
  const SmartToolAnswer answer = runTool(s, {"-s", "on", "-j", identifier});
  if (answer.status != SmartToolAnswer::Status::Answered) {
    *why = answer.status == SmartToolAnswer::Status::TimedOut ? F::TimedOut : F::NotStarted;
    return false;
  }
  auto json = parsed(answer, "enableDiskSmart", false);
  if (!json) {
    *why = F::NotJson;
    return false;
  }
  if (!SmartAnswerReader::readEnabled(*json)) {
    *why = F::NotEnabled;
    return false;
  }
  return true;
}

std::optional<DiskHealthSmartInfo> smartInfo(const Settings& s, const std::string& identifier,
                                             DiskHealthCore::SmartFailure* why) {
  using F = DiskHealthCore::SmartFailure;
  DiskHealthCore::SmartFailure ignored = F::None;
  if (!why) why = &ignored;
  *why = F::None;
  if (!usableIdentifier(identifier)) {
    *why = F::NotStarted;
    return std::nullopt;
  }
  if (!enable(s, identifier, why)) return std::nullopt;
  const SmartToolAnswer answer = runTool(s, {"-a", "-j", identifier});
  if (answer.status != SmartToolAnswer::Status::Answered) {
    *why = answer.status == SmartToolAnswer::Status::TimedOut ? F::TimedOut : F::NotStarted;
    return std::nullopt;
  }
  auto json = parsed(answer, "getDiskSmartInfo", true);
  if (!json) {
    *why = F::NotJson;
    return std::nullopt;
  }
  return SmartAnswerReader::readSmartInfo(*json, identifier, s.hot);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

DiskHealthCore::DiskHealthCore() : state_(std::make_shared<State>()) {
  state_->smartCtrlPath = getSmartCtrlFullPath();
  prepareClearEnviroment();
}

DiskHealthCore& DiskHealthCore::sharedInstance() {
  static DiskHealthCore instance;
  return instance;
}

std::string DiskHealthCore::smartCtrlPath() const {
  std::lock_guard lock(state_->m);
  return state_->smartCtrlPath;
}

void DiskHealthCore::setSmartCtrlPath(const std::string& path) {
  std::lock_guard lock(state_->m);
  state_->smartCtrlPath = path;
}

int32_t DiskHealthCore::tmpratureSlotValue() const { return state_->hotTemperature.load(); }
void DiskHealthCore::setTmpratureSlotValue(int32_t celsius) { state_->hotTemperature.store(celsius); }
std::chrono::milliseconds DiskHealthCore::queryTimeLimit() const {
  return std::chrono::milliseconds(state_->limitMs.load());
}
void DiskHealthCore::setQueryTimeLimit(std::chrono::milliseconds limit) { state_->limitMs.store(limit.count()); }

void DiskHealthCore::setPQuerySupportCallback(SupportCallback callback) {
  std::lock_guard lock(state_->m);
  state_->supportCallback = std::move(callback);
}

void DiskHealthCore::setPQuerySupportCallbackSingle(SupportSingleCallback callback) {
  std::lock_guard lock(state_->m);
  state_->supportSingleCallback = std::move(callback);
}

void DiskHealthCore::setPSmartInfoCallback(SmartInfoCallback callback) {
  std::lock_guard lock(state_->m);
  state_->smartInfoCallback = std::move(callback);
}

// Other products' extensions are theirs to remove: a screen opening must
// never delete system files.
void DiskHealthCore::prepareClearEnviroment() {
  for (const char* name : {"twk_ntfs.kext", "BitLockerIOMedia.kext"}) {
    const std::string path = vc::Paths::extensionsFolder() + "/" + name;
    if (exists(path)) OcLog::Info("left-over kernel extension kept in place: " + path);
  }
}

std::string DiskHealthCore::getSmartCtrlFullPath() { return vc::SystemTools::path("smartctl"); }

SmartToolAnswer DiskHealthCore::executeCommand(const std::string& program,
                                               const std::vector<std::string>& arguments) const {
  Settings s = settingsOf(*state_);
  s.path = program;
  return runTool(s, arguments);
}

DiskSmartSupportInfo DiskHealthCore::getDiskSMartSupportInfo(const std::string& identifier) const {
  return supportInfo(settingsOf(*state_), identifier);
}

bool DiskHealthCore::enableDiskSmart(const std::string& identifier) const {
  SmartFailure why = SmartFailure::None;
  return usableIdentifier(identifier) && enable(settingsOf(*state_), identifier, &why);
}

std::optional<DiskHealthSmartInfo> DiskHealthCore::getDiskSmartInfo(const std::string& identifier,
                                                                    SmartFailure* why) const {
  return smartInfo(settingsOf(*state_), identifier, why);
}

std::string DiskHealthCore::getDiskTransferModeWithDiskIdentifier(const std::string& identifier) {
  if (!usableIdentifier(identifier)) return "--";
  auto info = TwkShellRun::DoCommand("diskutil info -plist " + identifier);
  const std::string bus = info ? info->string("BusProtocol").value_or("") : std::string();
  return bus.empty() ? "--" : bus;
}

namespace {

// The callback set when the work ends gets the answer; none set: dropped.
template <class Callback, class Answer>
void deliver(const std::shared_ptr<DiskHealthCore::State>& state, Callback DiskHealthCore::State::*slot,
             const Answer& answer) {
  Callback callback;
  {
    std::lock_guard lock(state->m);
    callback = (*state).*slot;
  }
  if (callback) callback(answer);
}

template <class Callback>
bool answerWanted(const DiskHealthCore::State& state, Callback DiskHealthCore::State::*slot) {
  std::lock_guard lock(state.m);
  return static_cast<bool>(state.*slot);
}

}  // namespace

void DiskHealthCore::queryDiskSmartSupport(const std::vector<std::string>& identifiers) {
  vc::Dispatch::global().async([state = state_, settings = settingsOf(*state_), identifiers] {
    std::map<std::string, DiskSmartSupportInfo> answers;
    for (const std::string& id : identifiers) {
      // The screen that asked has gone: its answer would be dropped, so the
      // tool is not run for the disks left.
      if (!answerWanted(*state, &State::supportCallback)) return;
      answers[id] = supportInfo(settings, id);
    }
    deliver(state, &State::supportCallback, answers);
  });
}

void DiskHealthCore::queryDiskSmartSupportSingle(const std::string& identifier) {
  vc::Dispatch::global().async([state = state_, settings = settingsOf(*state_), identifier] {
    deliver(state, &State::supportSingleCallback, supportInfo(settings, identifier));
  });
}

void DiskHealthCore::queryDiskSmartInfo(const std::string& identifier) {
  vc::Dispatch::global().async([state = state_, settings = settingsOf(*state_), identifier] {
    deliver(state, &State::smartInfoCallback, smartInfo(settings, identifier, nullptr));
  });
}

std::optional<vc::PlistValue> DiskHealthCore::DoCommand(const std::string& commandLine) {
  return TwkShellRun::DoCommand(commandLine);
}

bool DiskHealthCore::installATASmartDriver() { return SmartDriverSetup::shared().installATASmartDriver(); }
void DiskHealthCore::loadATASmartDriver() { SmartDriverSetup::shared().loadATASmartDriver(); }
bool DiskHealthCore::checkATASmartDriverIsRunning() { return SmartDriverSetup::shared().checkATASmartDriverIsRunning(); }
bool DiskHealthCore::checkSIPStatus(const std::string& systemVolume) {
  return SmartSystemChecks::shared().checkSIPStatus(systemVolume);
}
bool DiskHealthCore::Check_m1_kext_enabled(const std::string& systemVolume) {
  return SmartSystemChecks::shared().Check_m1_kext_enabled(systemVolume);
}
std::optional<std::string> DiskHealthCore::GetOSGroupUUID(const std::string& systemVolume) {
  return SmartSystemChecks::GetOSGroupUUID(systemVolume);
}
std::optional<std::string> DiskHealthCore::GetCurrentUserName() { return SmartSystemChecks::GetCurrentUserName(); }
bool DiskHealthCore::has_m1_chip() { return SmartSystemChecks::shared().has_m1_chip(); }
bool DiskHealthCore::has_t2_chip() { return SmartSystemChecks::shared().has_t2_chip(); }
