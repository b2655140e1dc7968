#include "FuncLayer/LibDiskHealth/SmartDriverSetup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "FuncLayer/Log/OcLog.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace {

constexpr std::chrono::milliseconds kToolLimit{60'000};

// $1 plug-in, $2 driver, $3 extension folder, $4 macsim, $5 the machine
// folder, $6 the kext loader. The paths are arguments, so nothing in them can
// change what the script does; the tools come from the system folders, never
// from the caller's PATH. The script may run as root in a folder its caller
// owns: a link on the way to the extension folder refuses the install, and
// the loader gets the machine folder as its checked argument.
// (The quarantine attribute does not exist on this system; root's group is 0.)
constexpr const char* kInstallScript =
    "set -e\n"
    "PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"
    "umask 022\n"
    "refuseLinks() { for d in \"$@\"; do\n"
    "  if [ -L \"$d\" ]; then echo \"$d is a link\" >&2; exit 1; fi; done; }\n"
    "refuseLinks \"$5/Library\" \"$3\"\n"
    "/bin/mkdir -p \"$3\"\n"
    "refuseLinks \"$5/Library\" \"$3\"\n"
    "/bin/rm -rf \"$3/SATSMARTLib.plugin\" \"$3/SATSMARTDriver.kext\"\n"
    "/bin/cp -R --no-dereference --preserve=mode,timestamps \"$1\" \"$3/SATSMARTLib.plugin\"\n"
    "/bin/cp -R --no-dereference --preserve=mode,timestamps \"$2\" \"$3/SATSMARTDriver.kext\"\n"
    "/bin/chmod -R 755 \"$3/SATSMARTLib.plugin\" \"$3/SATSMARTDriver.kext\"\n"
    "if [ \"$(/usr/bin/id -u)\" = 0 ]; then\n"
    "  /bin/chown -R 0:0 \"$3/SATSMARTLib.plugin\" \"$3/SATSMARTDriver.kext\"\n"
    "fi\n"
    "\"$4\" --machine \"$5\" \"$6\" \"$3/SATSMARTDriver.kext\"\n";

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string programFolderParent() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return parentOf(parentOf(std::string(buffer, static_cast<size_t>(n))));
}

int majorSystemVersion() {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("sw_vers");
  spec.args = {"-productVersion"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kToolLimit;
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  return r.ok() ? std::atoi(r.out.c_str()) : 0;
}

}  // namespace

SmartDriverSetup::SmartDriverSetup(vc::PrivilegedLauncher* launcher) : launcher_(launcher) {}

SmartDriverSetup& SmartDriverSetup::shared() {
  static SmartDriverSetup instance;
  return instance;
}

vc::PrivilegedLauncher& SmartDriverSetup::launcher() const {
  return launcher_ ? *launcher_ : vc::PrivilegedLauncher::shared();
}

std::string SmartDriverSetup::bundlePath() const {
  std::lock_guard lock(m_);
  return bundlePath_.empty() ? programFolderParent() : bundlePath_;
}

void SmartDriverSetup::setBundlePath(const std::string& path) {
  std::lock_guard lock(m_);
  bundlePath_ = path;
}

std::string SmartDriverSetup::installedDriverPath() const {
  return vc::Paths::extensionsFolder() + "/" + kDriverName;
}

bool SmartDriverSetup::installATASmartDriver() {
  const std::string bundle = bundlePath();
  if (bundle.empty()) return false;
  const std::string folder =
      bundle + "/Contents/DiskHealth/" + (majorSystemVersion() < 11 ? "driver_os10.15" : "driver_os11.0");
  const std::string driver = folder + "/" + kDriverName, plugin = folder + "/" + kPluginName;
  if (!isFolder(driver) || !isFolder(plugin)) {
    OcLog::Error("SMART driver set-up: the bundle holds no driver at " + folder);
    return false;
  }
  vc::ProcessSpec spec;
  spec.program = "/bin/sh";
  std::error_code ec;
  const std::string machine = std::filesystem::weakly_canonical(vc::Paths::macsimRoot(), ec).string();
  spec.args = {"-c", kInstallScript, "sh", plugin, driver, machine + "/Library/Extensions",
               vc::SystemTools::macsimProgram(), machine, vc::SystemTools::path("kextload")};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kAdminTimeLimit;
  const vc::ProcessResult r = launcher().run(spec);
  if (!r.ok()) OcLog::Error("SMART driver set-up failed: " + r.err + r.startError);
  return r.ok();
}

const char* SmartDriverSetup::outcomeName(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::notInstalled: return "notInstalled";
    case LoadOutcome::running: return "running";
    case LoadOutcome::alreadyAsked: return "alreadyAsked";
    case LoadOutcome::loaded: return "loaded";
    case LoadOutcome::failed: return "failed";
  }
  return "failed";
}

SmartDriverSetup::LoadOutcome SmartDriverSetup::loadATASmartDriver() {
  const std::string driver = installedDriverPath();
  if (!isFolder(driver)) return LoadOutcome::notInstalled;
  if (checkATASmartDriverIsRunning()) return LoadOutcome::running;
  {
    std::lock_guard lock(m_);
    if (loadTried_) return LoadOutcome::alreadyAsked;  // one authorisation prompt per process at most
    loadTried_ = true;
  }
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("kextload");
  spec.args = {driver};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kAdminTimeLimit;
  const vc::ProcessResult r = launcher().run(spec);
  if (r.ok()) return LoadOutcome::loaded;
  OcLog::Error("SMART driver load failed: " + r.err + r.startError);
  return LoadOutcome::failed;
}

bool SmartDriverSetup::checkATASmartDriverIsRunning() {
  if (!isFolder(installedDriverPath())) return false;
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("kextstat");
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kToolLimit;
  // Read through a pipe: no file in a shared folder to predict or plant.
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  return r.out.find(kDriverIdentifier) != std::string::npos;
}
