#include "FuncLayer/LibDevMan/TwkCoreService.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuncLayer/LibDevMan/AutostartEntry.h"
#include "FuncLayer/Public/SimulatedTool.h"
#include "FuncLayer/Public/TwkShellQuote.h"
#include "FuncLayer/Public/TwkShellRun.h"
#include "FuncLayer/Public/Utf8Text.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemTools.h"
#include "Platform/Workspace.h"

namespace {

constexpr const char* kFullDiskAccessPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

// Standard output of a shell command line, without a time limit.
std::string shellOutput(const std::string& commandLine) {
  vc::ProcessSpec spec;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.stderrMode = vc::ProcessSpec::Stream::Inherit;
  return Utf8Text::decode(vc::ProcessRunner::shared().runShell(commandLine, spec).out).value_or("");
}

// All three always run; true when all three exit with 0.
bool runPmset(const std::vector<std::vector<std::string>>& settings) {
  const auto pmset = SimulatedTool::path("/usr/bin/pmset");
  bool allOk = true;
  for (const auto& arguments : settings) {
    allOk = pmset && TwkShellRun::executeCommandWithRetCode(*pmset, arguments) == 0 && allOk;
  }
  return allOk;
}

// The shell puts the tool in the background and ends at once, so the caller
// returns without waiting and no thread of ours outlives the call. The
// tool's streams go nowhere: nothing holds a pipe open behind it.
void startDetached(const char* tool, const std::string& arguments) {
  const auto program = SimulatedTool::path(tool);
  if (!program) return;
  vc::ProcessSpec spec;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.stdoutMode = spec.stderrMode = vc::ProcessSpec::Stream::Discard;
  vc::ProcessRunner::shared().runShell(TwkShellQuote::quoted(*program) + arguments + " &", spec);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool canList(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  ::closedir(dir);
  return true;
}

std::string executablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  path.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return path;
}

// What an earlier build wrote as the login item, which no Linux session reads.
std::string oldLoginItemPath() { return vc::Paths::launchAgentsFolder() + "/" + TwkCoreService::kLoginItemFile; }

}  // namespace

TwkCoreService::TwkCoreService(vc::Power* power) : power_(power) {}

TwkCoreService& TwkCoreService::sharedInstance() {
  static TwkCoreService service;
  return service;
}

vc::Power& TwkCoreService::power() const { return power_ ? *power_ : vc::Power::shared(); }

vc::Power::AssertionId TwkCoreService::createAssertion(vc::Power::Kind kind, const std::string& name) {
  return power().create(kind, name);
}

bool TwkCoreService::keepTaskRunningEvenScreenLock() {
  _lockScreenAssertionID = createAssertion(vc::Power::Kind::PreventIdleSleep, "MyAppTaskRunning");
  const bool ok = _lockScreenAssertionID != 0;
  vc::SystemLog::write(ok ? "System sleep prevented." : "Failed to prevent system sleep.");
  return ok;
}

bool TwkCoreService::preventSystemSleep() {
  _sysSleepAssertionID = createAssertion(vc::Power::Kind::PreventDisplaySleep, "PreventUserIdleDisplaySleep");
  _diskAssertionID = createAssertion(vc::Power::Kind::PreventDiskIdle, "MyAppPreventDiskSleep");
  const bool ok = _sysSleepAssertionID != 0 && _diskAssertionID != 0;
  vc::SystemLog::write(ok ? "System sleep prevented." : "Failed to prevent system sleep.");
  return ok;
}

void TwkCoreService::recoverSystemSleep() {
  for (vc::Power::AssertionId* id : {&_sysSleepAssertionID, &_lockScreenAssertionID}) {
    if (*id == 0) continue;
    power().release(*id);
    *id = 0;
  }
}

bool TwkCoreService::preventLaptopSleepWhenLidClose() {
  return runPmset({{"-b", "sleep", "0"}, {"-b", "disablesleep", "1"}, {"-a", "networkoversleep", "1"}});
}

bool TwkCoreService::recoverLaptopSleepWhenLidClose() {
  return runPmset({{"-b", "sleep", "5"}, {"-b", "disablesleep", "0"}, {"-a", "networkoversleep", "0"}});
}

bool TwkCoreService::getIsSystemSipProtectEnabled() {
  return shellOutput("csrutil status").find("enabled") != std::string::npos;
}

void TwkCoreService::shutDownNow() { startDetached("/sbin/shutdown", " -h now"); }

bool TwkCoreService::shutDownNowAndWait(std::string* reason) {
  auto fail = [&](std::string why) {
    vc::SystemLog::write("Shutdown failed: " + why);
    if (reason) *reason = std::move(why);
    return false;
  };
  const auto program = SimulatedTool::path("/sbin/shutdown");
  if (!program) return fail("the shutdown tool is not available");
  vc::ProcessSpec spec;
  spec.program = *program;
  spec.args = {"-h", "now"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = std::chrono::milliseconds(kShutdownTimeLimitMs);
  const vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
  if (result.ok()) return true;
  if (!result.started) return fail("the shutdown tool could not be started: " + result.startError);
  if (result.timedOut) return fail("the shutdown tool did not answer in time");
  std::string said = Utf8Text::decode(result.err).value_or("");
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  if (!said.empty()) return fail(said);
  return fail(result.termSignal ? "the shutdown tool was ended by signal " + std::to_string(result.termSignal)
                                : "the shutdown tool answered " + std::to_string(result.exitStatus));
}

void TwkCoreService::rebootNow() { startDetached("/sbin/reboot", ""); }

std::string TwkCoreService::getSystemName() {
  std::string name = shellOutput("sw_vers -productName");
  std::erase(name, '\n');
  return name;
}

std::optional<std::string> TwkCoreService::getUserHomeDirPath() {
  std::string home = vc::Paths::consoleUserHome();
  if (home.empty()) {
    vc::SystemLog::write("No console user found.");
    return std::nullopt;
  }
  return home;
}

std::string TwkCoreService::getAppSupportPath() {
  const std::string path = vc::Paths::applicationSupport() + "/" + kBundleIdentifier;
  if (!exists(path) && !vc::Paths::makeFolders(path)) {
    vc::SystemLog::write(std::string("Error creating Application Support directory: ") + std::strerror(errno));
  }
  return path;
}

bool TwkCoreService::hasFullDiskAccess() {
  std::optional<std::string> home = getUserHomeDirPath();
  const bool sandboxed = std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
  vc::SystemLog::write(std::string("isSandboxed : ") + (sandboxed ? "1" : "0"));
  if (sandboxed) {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry && entry->pw_dir ? std::optional<std::string>(entry->pw_dir) : std::nullopt;
  }
  if (!home) return false;
  const std::string path = *home + "/Library/Safari";
  vc::SystemLog::write("userHomePath : " + *home + ", path : " + path);
  // Only the outcome is logged: the folder's listing is the user's own business.
  const bool granted = exists(path) && canList(path);
  vc::SystemLog::write(std::string("hasFullDiskAccess : ") + (granted ? "1" : "0"));
  return granted;
}

void TwkCoreService::requestFullDiskAuthorization() { vc::Workspace::shared().openURL(kFullDiskAccessPane); }

std::string TwkCoreService::loginItemPath() { return vc::Paths::autostartFolder() + "/" + kAutostartFile; }

bool TwkCoreService::addAppToLoginItems() {
  const std::optional<std::string> entry = AutostartEntry::text(kAppName, executablePath(), {"loginlaunch"});
  vc::Paths::makeFolders(vc::Paths::autostartFolder());
  removeAppFromLoginItems();
  return entry && vc::AtomicFile::write(loginItemPath(), *entry);
}

bool TwkCoreService::removeAppFromLoginItems() {
  ::unlink(oldLoginItemPath().c_str());
  return ::unlink(loginItemPath().c_str()) == 0;
}

void TwkCoreService::forceQuitApp() { ::_exit(0); }
