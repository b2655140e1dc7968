#include "LogicalLayer/ConfigModule/VxqFirebaseMan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"
#include "LogicalLayer/ConfigModule/firebaseonlineconfig/RemoteConfigClient.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Platform/NetworkReachability.h"
#include "Platform/Paths.h"
#include "Platform/SystemLog.h"

namespace {

constexpr std::size_t kUrlBufferSize = 4096;
constexpr std::size_t kJsonBufferSize = 8192;

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

VxqFirebaseMan& VxqFirebaseMan::VxqFirebaseInstance() {
  static VxqFirebaseMan instance;
  return instance;
}

VxqFirebaseMan::VxqFirebaseMan(Environment environment) : environment_(std::move(environment)) {}

VxqFirebaseMan::~VxqFirebaseMan() {
  {
    std::lock_guard lock(life_->m);
    life_->closed = true;
  }
  // A set-up that stores its library after this sees `closed` before fetching.
  if (const auto object = config()) object->stop();
  std::unique_lock lock(life_->m);
  life_->left.wait(lock, [this] { return life_->inside == 0; });
}

VxqFirebaseMan::Entry::Entry(Life& life) : life_(life) {
  std::lock_guard lock(life_.m);
  admitted = !life_.closed;
  if (admitted) ++life_.inside;
}

VxqFirebaseMan::Entry::~Entry() {
  if (!admitted) return;
  std::lock_guard lock(life_.m);
  if (--life_.inside == 0) life_.left.notify_all();
}

bool VxqFirebaseMan::closing() const {
  std::lock_guard lock(life_->m);
  return life_->closed;
}

std::function<void()> VxqFirebaseMan::initJob() {
  return [this, life = life_] {
    Entry entry(*life);
    if (entry.admitted) initFirebase();
  };
}

bool VxqFirebaseMan::VxqInitFirebase() {
  Entry entry(*life_);
  return entry.admitted && initFirebase();
}

void VxqFirebaseMan::VxqSetCallBack(Callback callback) {
  std::lock_guard lock(m_);
  callback_ = std::move(callback);
}

std::optional<std::string> VxqFirebaseMan::getConsoleUserHomeDirectory() const {
  return TwkCoreService::getUserHomeDirPath();
}

std::string VxqFirebaseMan::dataFolder() const {
  if (environment_.dataFolder) return environment_.dataFolder();
  return vc::Paths::applicationSupport() + "/" + kDataFolderName;
}

bool VxqFirebaseMan::sourceReachable() const {
  if (environment_.reachable) return environment_.reachable();
  return vc::NetworkReachability::canReach(OnlineServicesSettings::load().remoteConfigSource);
}

bool VxqFirebaseMan::finish(bool fetched) {
  Callback callback;
  {
    std::lock_guard lock(m_);
    callback = callback_;
  }
  // Its owner may be gone with the client.
  if (callback && !closing()) callback(fetched);
  return fetched;
}

bool VxqFirebaseMan::initFirebase() {
  std::shared_ptr<IFireBaseConfig> config(environment_.createConfig ? environment_.createConfig() : create_config());
  if (!config) {
    HomeInfo::sendResultRemoteConfigInit(false, "create_config failed.");
    return finish(false);
  }
  {
    std::lock_guard lock(m_);
    config_ = config;
  }
  const std::string folder = dataFolder();
  if (!exists(folder)) {
    if (vc::Paths::makeFolders(folder)) {
      vc::SystemLog::write("Successfully created directory at path: " + folder);
    } else {
      const std::string error = "Failed to create directory: " + std::string(std::strerror(errno));
      vc::SystemLog::write(error);
      HomeInfo::sendResultRemoteConfigInit(false, error);
    }
  }
  if (!config->init(folder.c_str())) {
    HomeInfo::sendResultRemoteConfigInit(false, "_szFireBase->init failed");
    return finish(false);
  }
  vc::SystemLog::write("vxqlog init success");
  HomeInfo::sendResultRemoteConfigInit(true, "");
  const bool complete = exists(folder + "/" + RemoteConfigClient::kCacheFileName) &&
                        exists(folder + "/" + RemoteConfigClient::kSettingsFileName);
  if (!complete || !sourceReachable()) {
    HomeInfo::sendResultRemoteConfigFetch(false, "init firebase failed, component is not enough");
    return finish(false);
  }
  if (closing()) return finish(false);
  if (!config->fetch()) {
    if (closing()) return finish(false);
    HomeInfo::sendResultRemoteConfigFetch(false, "fetch failed, the last good configuration is kept");
    return finish(false);
  }
  vc::SystemLog::write("vxqlog fetch succes");
  HomeInfo::sendResultRemoteConfigFetch(true, "vxqlog fetch succes");
  return finish(true);
}

std::shared_ptr<IFireBaseConfig> VxqFirebaseMan::config() const {
  std::lock_guard lock(m_);
  return config_;
}

std::string VxqFirebaseMan::queryText(const std::string& key, std::size_t bufferSize, const char* language) const {
  const auto object = config();
  if (!object) return {};
  std::vector<char> buffer(bufferSize, '\0');
  if (object->getString(key.c_str(), buffer.data(), buffer.size(), language) <= 0) return {};
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

std::string VxqFirebaseMan::VxqQueryUrl(const std::string& name, const std::optional<std::string>& language) const {
  if (name.empty()) return {};
  return queryText("url_" + name, kUrlBufferSize, language ? language->c_str() : nullptr);
}

bool VxqFirebaseMan::VxqQueryEnable(const std::string& name, bool bDefault) const {
  const auto object = config();
  if (!object || name.empty()) return bDefault;
  uint8_t value = 0;
  return object->getBool(("switcher_" + name).c_str(), &value, nullptr) ? value != 0 : bDefault;
}

int64_t VxqFirebaseMan::VxqQueryLongValue(const std::string& name, int64_t llDefault) const {
  const auto object = config();
  if (!object || name.empty()) return llDefault;
  int64_t value = 0;
  return object->getLong(("value_" + name).c_str(), &value, nullptr) ? value : llDefault;
}

std::string VxqFirebaseMan::VxqQueryStringValue(const std::string& name) const {
  if (name.empty()) return {};
  return queryText("value_" + name, kUrlBufferSize, nullptr);
}

std::optional<nlohmann::json> VxqFirebaseMan::VxqQueryJsonValue(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  const std::string text = queryText("json_" + name, kJsonBufferSize, nullptr);
  if (text.empty()) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}
