#include "FuncLayer/LibOsInstaller/OsInstallerCore/CreateInstallUDisk.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/Paths.h"
#include "Platform/Plist.h"
#include "Platform/PrivilegedLauncher.h"
#include "Platform/SystemTools.h"

namespace fs = std::filesystem;
using namespace OsInstallerCodes;

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "disk4" of "/dev/disk4" or "disk4"; nothing for anything else.
std::optional<std::string> wholeDisk(const std::string& target) {
  static const std::regex pattern("^(/dev/)?(disk[0-9]+)$");
  std::smatch match;
  if (!std::regex_match(target, match, pattern)) return std::nullopt;
  return match[2].str();
}

std::optional<std::string> bundleIdOf(const fs::path& app) {
  auto info = vc::Plist::parseFile((app / "Contents" / "Info.plist").string());
  return info ? info->string("CFBundleIdentifier") : std::nullopt;
}

int leadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  int value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

CreateInstallUDisk::CreateInstallUDisk(WriterEnvironment environment) : environment_(std::move(environment)) {}

CreateInstallUDisk::~CreateInstallUDisk() {
  bUserAbort_ = true;
  stopWorker();
}

void CreateInstallUDisk::stopWorker() {
  std::thread worker;
  {
    std::lock_guard lock(m_);
    wake_.notify_all();
    worker = std::move(worker_);
  }
  if (!worker.joinable()) return;
  if (worker.get_id() == std::this_thread::get_id()) worker.detach();
  else worker.join();
}

void CreateInstallUDisk::initEnvironment(OsInstallerHandlers handlers) {
  std::lock_guard lock(m_);
  handlers_ = std::move(handlers);
}

OsInstallerHandlers CreateInstallUDisk::handlers() const {
  std::lock_guard lock(m_);
  return handlers_;
}

void CreateInstallUDisk::progress(int32_t stage, double percent) {
  if (auto h = handlers(); h.progress) h.progress(stage, percent);
}

void CreateInstallUDisk::log(const std::string& text) {
  if (auto h = handlers(); h.log) h.log(text);
}

bool CreateInstallUDisk::endOnce(int32_t stage, int64_t code, const std::optional<std::string>& info,
                                 const std::string& reason) {
  OsInstallerHandlers h;
  {
    std::lock_guard lock(m_);
    if (ended_) return false;
    ended_ = true;
    h = handlers_;
  }
  if (!reason.empty() && h.failureReason) h.failureReason(reason);
  if (h.finished) h.finished(stage, code, info);
  return true;
}

void CreateInstallUDisk::endNotStarted(int64_t code, const std::string& info, const vc::ProcessResult& result) {
  endOnce(kStepCreate, code, info + result.startError, result.refusal);
}

bool CreateInstallUDisk::running() const {
  std::lock_guard lock(m_);
  return curBurType_ != 0 && !ended_;
}

bool CreateInstallUDisk::startBurInstallUDisk(const std::string& pkgPath, const std::string& target,
                                              const std::optional<std::string>& bundleId,
                                              std::map<std::string, std::string> checked) {
  {
    std::lock_guard lock(m_);
    if (curBurType_ == 0) checkedDigests_ = std::move(checked);
  }
  return start(1, pkgPath, target, bundleId);
}

bool CreateInstallUDisk::startBurInstallUDisk(const std::string& pkgPath, const std::string& target) {
  return start(2, pkgPath, target, std::nullopt);
}

bool CreateInstallUDisk::start(int kind, const std::string& pkgPath, const std::string& target,
                               const std::optional<std::string>& bundleId) {
  if (pkgPath.empty() || target.empty()) return false;
  {
    std::lock_guard lock(m_);
    if (curBurType_ != 0 || bUserAbort_) return false;
    curBurType_ = kind;
    pkgInstallPath_ = pkgPath;
    targetUdiskIdentifer_ = target;
    installOsBundleId_ = bundleId;
    baseProgress_ = kind == 1 ? 80 : 10;
    tmpProgress_ = kind == 1 ? 0 : 1;
  }
  if (kind == 2) progress(kStepPkgInstall, 1);
  std::lock_guard lock(m_);
  // A cancel meanwhile has reported the end already; it found no worker to wait for.
  if (bUserAbort_) return false;
  worker_ = std::thread([this] { run(); });
  return true;
}

std::optional<std::string> CreateInstallUDisk::installerAppBundleId(const std::string& path) {
  std::error_code ec;
  if (!endsWith(path, ".app") || !fs::is_directory(path, ec)) return std::nullopt;
  auto id = bundleIdOf(path);
  if (!id || id->find("com.apple.InstallAssistant") == std::string::npos) return std::nullopt;
  return id;
}

std::optional<std::string> CreateInstallUDisk::takeLocalApp() {
  auto id = installerAppBundleId(pkgInstallPath_);
  if (!id) return std::nullopt;
  std::lock_guard lock(m_);
  osInstallAppPath_ = pkgInstallPath_;
  installOsBundleId_ = *id;
  appMadeHere_ = false;  // the user's own application: never deleted
  return pkgInstallPath_;
}

void CreateInstallUDisk::run() {
  if (!wholeDisk(targetUdiskIdentifer_)) {
    endOnce(kStepCreate, kEraseFailed, "erase disk failed: " + targetUdiskIdentifer_);
    return;
  }
  std::optional<std::string> app;
  std::error_code ec;
  if (curBurType_ == 2 && fs::is_directory(pkgInstallPath_, ec)) {
    // An installer application needs no package install.
    app = takeLocalApp();
  } else {
    appsBefore_ = applicationNames();
    if (!installPackage()) {
      if (bUserAbort_) deletePartialInstall();
      return;
    }
    // Found at once, so a cancel during the wait knows what the install made.
    app = findInstallerApp();
  }
  if (!waitUnlessAborted(environment_.afterInstall)) {
    deleteOwnApp();
    return;
  }
  if (app && curBurType_ == 2) {
    if (auto h = handlers(); h.bundleId) h.bundleId(*installOsBundleId_);
  }
  if (!app) {
    OcLog::Error("Cannot find mac os app");
    endOnce(kStepCreate, kAppMissing, std::string("Cannot find mac os app"));
    return;
  }
  if (!erase() || !waitUnlessAborted(environment_.afterErase)) return;
  auto volume = installerVolume();
  if (bUserAbort_) return;
  if (!volume) {
    endOnce(kStepCreate, kCreateFailed, std::string("the installer volume of " + targetUdiskIdentifer_ + " is not mounted"));
    return;
  }
  if (createMedia(*volume)) succeed();
}

vc::ProcessResult CreateInstallUDisk::runTool(vc::ProcessSpec spec, bool privileged, std::chrono::milliseconds limit) {
  spec.cancel = &bUserAbort_;
  spec.timeout = limit;
  auto env = vc::SystemTools::shellEnvironment();
  spec.extraEnv.insert(spec.extraEnv.end(), env.begin(), env.end());
  if (privileged) return (environment_.launcher ? *environment_.launcher : vc::PrivilegedLauncher::shared()).run(spec);
  return (environment_.runner ? *environment_.runner : vc::ProcessRunner::shared()).run(spec);
}

bool CreateInstallUDisk::waitUnlessAborted(std::chrono::milliseconds delay) {
  std::unique_lock lock(m_);
  wake_.wait_for(lock, delay, [this] { return bUserAbort_.load(); });
  return !bUserAbort_;
}

std::string CreateInstallUDisk::applicationsFolder() const {
  return environment_.applicationsFolder ? environment_.applicationsFolder() : vc::Paths::applicationsFolder();
}

std::set<std::string> CreateInstallUDisk::applicationNames() const {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(applicationsFolder(), ec)) names.insert(entry.path().filename().string());
  return names;
}

bool CreateInstallUDisk::installPackage() {
  const bool distribution = endsWith(pkgInstallPath_, ".dist");
  const char* step = distribution ? "mergePkgCompontToApp" : "silentInstallPkg";
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("installer");
  spec.args = {"-pkg", pkgInstallPath_, "-target", "/Applications"};
  {
    std::lock_guard lock(m_);
    for (const auto& [name, digest] : checkedDigests_) spec.args.insert(spec.args.end(), {"-pkgDigest", name + "=" + digest});
  }
  spec.mergeStderr = true;
  if (distribution) spec.workingDirectory = fs::path(pkgInstallPath_).parent_path().string();
  spec.onOutput = [this](std::string_view piece) {
    log("InstallPkg: " + std::string(piece));
    if (curBurType_ != 2) return;
    // One percent per piece of output, up to just below the erase's share.
    tmpProgress_ += 1;
    if (baseProgress_ > tmpProgress_ && !bUserAbort_) progress(kStepPkgInstall, tmpProgress_);
  };
  OcLog::Info(std::string(step) + ": installer -pkg " + pkgInstallPath_ + " -target /Applications");
  auto result = runTool(std::move(spec), true, environment_.installLimit);
  if (bUserAbort_) return false;
  if (!result.started) {
    OcLog::Error(std::string(" ") + step + " Authorization went wrong: " + result.startError);
    // The step's record says why (a program root refused to run names its path).
    endNotStarted(kPkgAuthFailed, "Auth error: ", result);
    return false;
  }
  if (!result.ok()) {
    OcLog::Info("pkg install failed.....");
    const int64_t status = result.exitStatus > 0 ? result.exitStatus : kPkgAuthFailed;
    endOnce(kStepCreate, status, std::string("Unknow error...."));
    return false;
  }
  return true;
}

std::optional<std::string> CreateInstallUDisk::findInstallerApp() {
  std::error_code ec;
  fs::directory_iterator it(applicationsFolder(), ec);
  if (ec) {
    OcLog::Info("Find OsInstaller, dir content failed, path " + applicationsFolder());
    return std::nullopt;
  }
  std::optional<std::string> wanted;
  {
    std::lock_guard lock(m_);
    if (curBurType_ == 1) wanted = installOsBundleId_;
  }
  // An application the package install made comes before one that was there.
  std::optional<std::pair<fs::path, std::string>> made, existing;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(ec) || entry.is_symlink(ec) || !(endsWith(name, ".app") || endsWith(name, ".APP"))) continue;
    auto id = bundleIdOf(entry.path());
    if (!id || id->find("com.apple.InstallAssistant") == std::string::npos) continue;
    if (wanted && *id != *wanted) continue;
    auto& slot = appsBefore_.count(name) ? existing : made;
    if (!slot) slot = std::make_pair(entry.path(), *id);
  }
  auto found = made ? made : existing;
  if (!found) return std::nullopt;
  {
    std::lock_guard lock(m_);
    osInstallAppPath_ = found->first.string();
    appMadeHere_ = made.has_value();
    installOsBundleId_ = found->second;
  }
  return found->first.string();
}

bool CreateInstallUDisk::erase() {
  // The last look at the target before its first byte is written: a disk
  // swapped since it was confirmed (another medium under the same number)
  // is refused here.
  if (environment_.beforeTargetCheck) environment_.beforeTargetCheck();
  if (bUserAbort_) return false;
  if (auto h = handlers(); h.targetCheck) {
    if (const int64_t refusal = h.targetCheck()) {
      endOnce(kStepCreate, refusal, "the target " + targetUdiskIdentifer_ + " is not the disk confirmed");
      return false;
    }
  }
  progress(kStepCreate, baseProgress_ + 1);
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("diskutil");
  spec.args = {"eraseDisk", "HFS+J", kVolumeName, targetUdiskIdentifer_};
  spec.mergeStderr = true;
  spec.onOutput = [this](std::string_view piece) { log(std::string(piece)); };
  auto result = runTool(std::move(spec), false, environment_.eraseLimit);
  progress(kStepCreate, baseProgress_ + 5);
  if (bUserAbort_) return false;
  if (!result.ok()) {
    endOnce(kStepCreate, kEraseFailed, "erase disk failed: " + targetUdiskIdentifer_);
    return false;
  }
  return true;
}

std::optional<std::string> CreateInstallUDisk::installerVolume() {
  const std::string disk = *wholeDisk(targetUdiskIdentifer_);
  vc::ProcessSpec list;
  list.program = vc::SystemTools::path("diskutil");
  list.args = {"list", "-plist", disk};
  auto listing = runTool(list, false, environment_.queryLimit);
  auto plist = listing.ok() ? vc::Plist::parse(listing.out) : std::nullopt;
  if (!plist) return std::nullopt;
  std::optional<std::string> volumeId;
  for (const vc::PlistValue& d : plist->array("AllDisksAndPartitions")) {
    if (d.string("DeviceIdentifier") != disk) continue;
    for (const vc::PlistValue& p : d.array("Partitions")) {
      if (p.string("Content") != "Apple_HFS") continue;
      // The volume the erase just named, on the disk just erased.
      if (!volumeId || p.string("VolumeName") == kVolumeName) volumeId = p.string("DeviceIdentifier");
    }
  }
  if (!volumeId) return std::nullopt;
  vc::ProcessSpec info;
  info.program = vc::SystemTools::path("diskutil");
  info.args = {"info", "-plist", *volumeId};
  auto answer = runTool(info, false, environment_.queryLimit);
  auto record = answer.ok() ? vc::Plist::parse(answer.out) : std::nullopt;
  auto mountPoint = record ? record->string("MountPoint") : std::nullopt;
  if (!mountPoint || mountPoint->empty()) return std::nullopt;
  return mountPoint;
}

std::optional<double> CreateInstallUDisk::mediaProgress(const std::string& piece, double baseProgress) {
  const auto percent = piece.find('%');
  if (percent == std::string::npos) return std::nullopt;
  const double p = leadingNumber(piece.substr(0, percent));
  // 100 belongs to the end of the whole creation, which comes once the tool has ended.
  return std::min(99.0, p * (100 - (baseProgress + 5)) / 100 + (baseProgress + 5));
}

bool CreateInstallUDisk::createMedia(const std::string& volume) {
  const fs::path resources = fs::path(osInstallAppPath_) / "Contents" / "Resources";
  vc::ProcessSpec spec;
  spec.program = (resources / "createinstallmedia").string();
  spec.args = {"--volume", volume, "--nointeraction"};
  spec.workingDirectory = resources.string();
  spec.mergeStderr = true;
  std::string pending;
  spec.onOutput = [this, &pending](std::string_view piece) {
    log(std::string(piece));
    pending.append(piece);
    for (size_t end; (end = pending.find("...")) != std::string::npos;) {
      auto value = mediaProgress(pending.substr(0, end), baseProgress_);
      pending.erase(0, end + 3);
      if (value && !bUserAbort_) progress(kStepCreate, *value);
    }
  };
  OcLog::Info("createinstallmedia --volume " + volume + " --nointeraction");
  auto result = runTool(std::move(spec), true, environment_.createLimit);
  if (bUserAbort_) return false;
  if (!result.started) {
    OcLog::Info(" createUdiskInstaller Authorization went wrong: " + result.startError);
    endNotStarted(kCreateFailed, "Authorization Error: ", result);
    return false;
  }
  if (!result.ok()) {
    endOnce(kStepCreate, kCreateFailed, std::string("createinstallmedia failed."));
    return false;
  }
  return true;
}

void CreateInstallUDisk::succeed() {
  deleteOwnApp();
  if (curBurType_ == 1) deleteDownloadFolder();
  if (bUserAbort_) return;
  if (!endOnce(kStepCreate, kSuccess, std::nullopt)) return;
  progress(kStepCreate, 100);
  log("Congratulations! Create Installmedia success!");
}

void CreateInstallUDisk::deleteOwnApp() {
  std::string path;
  {
    std::lock_guard lock(m_);
    if (!appMadeHere_ || osInstallAppPath_.empty()) return;
    path = osInstallAppPath_;
    appMadeHere_ = false;
  }
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) OcLog::Info("remove os app failed: " + ec.message());
}

void CreateInstallUDisk::deletePartialInstall() {
  std::optional<std::string> wanted;
  {
    std::lock_guard lock(m_);
    wanted = installOsBundleId_;
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(applicationsFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (appsBefore_.count(name) || !endsWith(name, ".app") || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    // Only an installer application this install made; anything else that
    // appeared meanwhile (a bundle without an identifier among them) is not ours.
    auto id = bundleIdOf(entry.path());
    if (!id || id->find("com.apple.InstallAssistant") == std::string::npos || (wanted && *id != *wanted)) continue;
    fs::remove_all(entry.path(), ec);
  }
}

void CreateInstallUDisk::deleteDownloadFolder() {
  std::string folder;
  {
    std::lock_guard lock(m_);
    if (curBurType_ != 1 || pkgInstallPath_.empty()) return;
    folder = fs::path(pkgInstallPath_).parent_path().string();
  }
  std::error_code ec;
  if (fs::exists(folder, ec)) fs::remove_all(folder, ec);
  if (ec) OcLog::Info("remove pkg dir failed: " + ec.message());
}

bool CreateInstallUDisk::cancleBurn() {
  bUserAbort_ = true;
  stopWorker();
  deleteOwnApp();
  deleteDownloadFolder();
  endOnce(kStepCreate, kUserCancel, std::string("User Canced"));
  return true;
}
