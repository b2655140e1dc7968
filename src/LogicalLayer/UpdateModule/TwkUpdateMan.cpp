#include "LogicalLayer/UpdateModule/TwkUpdateMan.h"

#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/Public/Utf8Text.h"
#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"
#include "LogicalLayer/ConfigModule/VxqFirebaseMan.h"
#include "LogicalLayer/UpdateModule/VersionOrder.h"
#include "Platform/HttpClient.h"
#include "Platform/NetworkReachability.h"
#include "Platform/SystemLog.h"

#ifndef VC_APP_VERSION
#define VC_APP_VERSION "0.0.0"
#endif
#ifndef VC_APP_BUILD
#define VC_APP_BUILD "0"
#endif

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;

void log(const std::string& line) { vc::SystemLog::write("update check: " + line); }

std::optional<std::string> valueOf(const UpdateIniFile::Section& section, const char* key) {
  const auto it = section.find(key);
  if (it == section.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// What a check uses is made first, so it outlives the manager at exit.
TwkUpdateMan& TwkUpdateMan::sharedInstance() {
  VxqFirebaseMan::VxqFirebaseInstance();
  vc::HttpClient::shared();
  static TwkUpdateMan instance;
  return instance;
}

TwkUpdateMan::TwkUpdateMan() : TwkUpdateMan(Environment{}) {}

TwkUpdateMan::TwkUpdateMan(Environment environment) : environment_(std::move(environment)) {}

TwkUpdateMan::~TwkUpdateMan() {
  stopping_ = true;
  std::vector<Running> running;
  {
    std::lock_guard lock(m_);
    running = std::move(running_);
  }
  for (Running& check : running) check.thread.join();
}

void TwkUpdateMan::setPBlockForCheckUpdate(UpdateCallback callback) {
  std::lock_guard lock(m_);
  callback_ = std::move(callback);
}

void TwkUpdateMan::checkUpdate(const std::string& language) {
  reapFinished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(m_);
  running_.push_back({std::thread([this, language, finished] {
                        runCheck(language);
                        *finished = true;
                      }),
                      finished});
}

void TwkUpdateMan::reapFinished() {
  std::vector<Running> done;
  {
    std::lock_guard lock(m_);
    for (auto it = running_.begin(); it != running_.end();) {
      if (*it->finished) {
        done.push_back(std::move(*it));
        it = running_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Running& check : done) check.thread.join();
}

std::string TwkUpdateMan::addressFor(const std::string& language) const {
  if (environment_.address) return environment_.address(language);
  // Only a configured address: with none, nothing leaves the machine.
  const std::string configured = OnlineServicesSettings::load().updateUrl;
  return configured.empty() ? VxqFirebaseMan::VxqFirebaseInstance().VxqQueryUrl("check_update", language)
                            : configured;
}

void TwkUpdateMan::runCheck(const std::string& language) {
  const std::string address = addressFor(language);
  if (!address.empty() && address.front() == '/') return handleCheckUpdateResult(address, language);
  if (address.empty()) {
    log("no update address is configured");
    return answer(kNoAddress, false, std::nullopt);
  }
  if (!(environment_.reachable ? environment_.reachable(address) : vc::NetworkReachability::canReach(address))) {
    log("the network cannot be reached");
    return answer(kServiceUnreachable, false, std::nullopt);
  }
  const auto text = download(address);
  if (stopping_) return answer(kCheckStopped, false, std::nullopt);
  if (!text) return answer(kServiceUnreachable, false, std::nullopt);
  if (!Utf8Text::isValid(*text)) {
    log("the update information is not UTF-8 text");
    return answer(kFileUnreadable, false, std::nullopt);
  }
  answerFromSections(UpdateIniFile::parse(*text), language);
}

std::optional<std::string> TwkUpdateMan::download(const std::string& address) const {
  vc::HttpRequest request;
  request.url = address;
  request.timeout = environment_.timeout;
  request.connectTimeout = std::min(environment_.timeout, request.connectTimeout);
  request.maxResponseBytes = kMaxFileBytes;
  request.proceed = [this] { return !stopping_; };
  vc::HttpClient& http = environment_.http ? *environment_.http : vc::HttpClient::shared();
  vc::HttpResponse response = http.perform(request);
  if (response.ok()) return std::move(response.body);
  log(response.completed ? "HTTP status " + std::to_string(response.status) : response.error);
  return std::nullopt;
}

std::optional<UpdateIniFile::Sections> TwkUpdateMan::parseINIFile(const std::string& path) {
  return UpdateIniFile::parseFile(path);
}

void TwkUpdateMan::handleCheckUpdateResult(const std::string& path, const std::string& language) {
  const auto sections = parseINIFile(path);
  if (!sections) return answer(kFileUnreadable, false, std::nullopt);
  answerFromSections(*sections, language);
}

void TwkUpdateMan::answerFromSections(const UpdateIniFile::Sections& sections, const std::string& language) {
  const auto version = sections.find("VERSION");
  const auto product = version == sections.end() ? std::nullopt : valueOf(version->second, "Product Version");
  if (!product || product->empty()) {
    log("the update information names no version");
    return answer(kNoVersionInfo, false, std::nullopt);
  }
  TwkAppVerInfo info;
  info.m_strAppVer = *product;
  info.m_strAppBuild = "Unknown";
  info.m_strUrl = valueOf(version->second, "URL").value_or("");
  info.m_strVerDesc = UpdateIniFile::withoutOuterQuotes(valueOf(version->second, "Description").value_or(""));
  if (const auto local = sections.find(language); local != sections.end()) {
    if (const auto description = valueOf(local->second, "Description")) {
      info.m_strVerDesc = UpdateIniFile::withoutOuterQuotes(*description);
    }
  }
  const bool newer = VersionOrder::compare(getLocalAppLocalVersion(), *product) < 0;
  answer(kCheckDone, newer, std::move(info));
}

void TwkUpdateMan::answer(int32_t code, bool newer, std::optional<TwkAppVerInfo> info) {
  UpdateCallback callback;
  {
    std::lock_guard lock(m_);
    callback = callback_;
  }
  if (callback) callback(code, newer, std::move(info));
}

std::string TwkUpdateMan::getLocalAppLocalVersion() const {
  return environment_.appVersion.empty() ? VC_APP_VERSION : environment_.appVersion;
}

std::string TwkUpdateMan::getLocalAppBuildVersion() const {
  return environment_.appBuild.empty() ? VC_APP_BUILD : environment_.appBuild;
}

std::optional<std::string> TwkUpdateMan::getConsoleUserHomeDirectory() { return TwkCoreService::getUserHomeDirPath(); }
